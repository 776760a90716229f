// What a format exporter can ask about the input, whichever kind it is.
#include "frame/export_base/export_base.h"
#include "frame/host/importer.h"
#include "frame/picture_header.h"
#include "frame/pixel_rows.h"

namespace zv {
namespace {

Result ClipCoversImage(ComponentInstance source, bool* covers) {
    OwnedRegion clip;
    TRY(Call(source, importer::GetClipRegion, clip.Out()));
    *covers = !clip;
    if (!clip) return kOk;

    HostRect bounds;
    OwnedRegion uncovered;
    TRY(Call(source, importer::GetDrawBounds, &bounds));
    TRY(HostDrawRectRegion(bounds, uncovered.Out()));
    TRY(HostDrawSubtractRegions(uncovered, clip, uncovered));
    *covers = HostDrawRegionIsEmpty(uncovered);
    return kOk;
}

// Whether the importer would draw just what its data shows, so that the data can stand for the drawing. An
// importer that leaves a question unanswered does not; any other failure is passed on, so that a lack of
// memory cannot pass for a reason to compress the image again.
Result DrawsDataUnchanged(ComponentInstance source, bool* answer) {
    *answer = false;
    const auto asked = [](Result result, bool* holds) {
        *holds = result == kOk;
        return result == kBadSelector ? kOk : result;
    };
    bool holds = false;
    HostMatrix matrix;
    TRY(asked(Call(source, importer::GetMatrix, &matrix), &holds));
    if (!holds || HostMatrixType(matrix) > MatrixKind::kTranslation) return kOk;
    HostRect sourceRect;
    HostRect fullBounds;
    TRY(asked(Call(source, importer::GetSourceRect, &sourceRect), &holds));
    if (!holds) return kOk;
    TRY(asked(Call(source, importer::GetFullBounds, &fullBounds), &holds));
    if (!holds || sourceRect != fullBounds) return kOk;
    bool isUnclipped = false;
    TRY(asked(ClipCoversImage(source, &isUnclipped), &holds));
    if (!holds || !isUnclipped) return kOk;
    GraphicsMode mode{};
    TRY(asked(Call(source, importer::GetGraphicsMode, &mode), &holds));
    if (!holds || mode != GraphicsMode::kCopy) return kOk;
    bool hasOption = true;
    TRY(asked(Call(source, importer::GetDrawOptionFlag, &hasOption), &holds));
    *answer = holds && !hasOption;
    return kOk;
}

Result ImporterPassesThrough(ExportBase& self, bool* answer) {
    *answer = false;
    if (self.passThroughAnswer) {
        *answer = *self.passThroughAnswer;
        return kOk;
    }
    if (!self.input.HasImporter()) return kOk;
    TRY(DrawsDataUnchanged(self.input.importer, answer));
    if (self.isExporting) self.passThroughAnswer = *answer;
    return kOk;
}

// Where the input's compressed data lies in whatever holds it.
Result LocateData(ExportBase& self, uint32_t* offset, uint32_t* size) {
    bool passes = false;
    TRY(ImporterPassesThrough(self, &passes));
    if (passes) return Call(self.input.importer, importer::GetDataOffsetAndSize, offset, size);
    uint32_t total = self.input.data.size();
    if (self.input.handler) TRY(Call(self.input.handler, data_handler::GetDataSize, &total));
    *offset = self.input.offset;
    *size = self.input.UsedSize(total);
    return kOk;
}

Result HasCompressedData(ExportBase& self, bool* answer) {
    *answer = static_cast<bool>(self.input.desc);
    return *answer ? kOk : ImporterPassesThrough(self, answer);
}

// An alpha that is 0 throughout, or 255, says nothing.
bool HasConstantAlpha(ConstPixelRows rows, int width, int height) {
    if (!rows.first || width <= 0 || height <= 0 || rows.stride < 4 * width) return false;
    const uint8_t alpha = rows[0][0];
    if (alpha != 0 && alpha != 255) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t differences = 0;
        for (int x = 0; x < width; ++x) differences |= rows[y][4 * x] ^ alpha;
        if (differences != 0) return false;
    }
    return true;
}

PixelFormat DepthOfPixels(const PixMap& map) {
    const bool isOpaque =
        map.Format() == 32 && HasConstantAlpha(RowsOf(map), map.frameRect.Width(), map.frameRect.Height());
    return isOpaque ? 24 : map.Format();
}

PixelFormat DepthOfData(const ImageDesc& desc, Bytes data) {
    const bool isOpaque =
        desc.depth == 32 && desc.codecType == "raw "_cc && desc.height > 0 &&
        HasConstantAlpha({data.data(), std::ssize(data) / desc.height}, desc.width, desc.height);
    return isOpaque ? 24 : desc.depth;
}

Result DescribeImporter(ComponentInstance source, ImageDescHandle& out) {
    OwnedDesc desc;
    HostRect bounds;
    TRY(Call(source, importer::GetImageDesc, desc.Out()));
    TRY(Call(source, importer::GetDrawBounds, &bounds));
    if (std::max(bounds.Width(), bounds.Height()) > kMaxCoordinate) return kImageTooLarge;
    desc->width = static_cast<int16_t>(bounds.Width());
    desc->height = static_cast<int16_t>(bounds.Height());
    out = desc.Release();
    return kOk;
}

Result DescribePicture(Picture picture, ImageDescHandle& out) {
    PictureHeader header;
    TRY(ReadPictureHeader(ContentsOf(picture), &header));
    return HostImgDescNew({.codecType = "pcvs"_cc,
                           .vendorCode = kLibraryVendor,
                           .spatialQ = kLosslessQuality,
                           .width = static_cast<int16_t>(header.frame.Width()),
                           .height = static_cast<int16_t>(header.frame.Height()),
                           .horizRes = header.resolution.horizontal,
                           .vertRes = header.resolution.vertical,
                           .depth = 24},
                          &out);
}

}  // namespace

Result ExportBaseInputIsCompressedData(ExportBase& self, bool& answer) {
    return HasCompressedData(self, &answer);
}

Result ExportBaseGetInputDataSize(ExportBase& self, uint32_t& size) {
    bool isCompressed = false;
    TRY(HasCompressedData(self, &isCompressed));
    uint32_t offset = 0;
    return isCompressed ? LocateData(self, &offset, &size) : kBadParameter;
}

Result ExportBaseReadInputData(ExportBase& self, uint8_t* buffer, uint32_t offset, uint32_t size) {
    if (!buffer || size == 0) return kBadParameter;
    bool isCompressed = false;
    TRY(HasCompressedData(self, &isCompressed));
    if (!isCompressed) return kCannotOpenComponent;
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
    TRY(LocateData(self, &dataOffset, &dataSize));
    if (offset >= dataSize || offset > UINT32_MAX - dataOffset) return kEndOfData;

    const ExportInput& input = self.input;
    const uint32_t position = dataOffset + offset;
    const uint32_t count = std::min(size, dataSize - offset);
    if (input.HasImporter()) {
        TRY(Call(input.importer, importer::ReadData, buffer, position, count));
    } else if (input.handler) {
        TRY(Call(input.handler, data_handler::ReadAt, buffer, position, count));
    } else {
        std::ranges::copy(input.data.subspan(position, count), buffer);
    }
    return count == size ? kOk : kEndOfData;
}

Result ExportBaseGetInputImageDesc(ExportBase& self, ImageDescHandle& out) {
    const ExportInput& input = self.input;
    out = nullptr;
    if (input.HasImporter()) return DescribeImporter(input.importer, out);
    if (input.picture) return DescribePicture(input.picture, out);
    if (input.Pixels()) return HostImgDescForPixMap(*input.Pixels(), &out);
    return input.desc ? HostImgDescDuplicate(input.desc, &out) : kBadParameter;
}

Result ExportBaseGetInputBounds(ExportBase& self, HostRect& bounds) {
    const ExportInput& input = self.input;
    if (input.HasImporter()) return Call(input.importer, importer::GetDrawBounds, &bounds);
    if (input.picture) {
        PictureHeader header;
        TRY(ReadPictureHeader(ContentsOf(input.picture), &header));
        bounds = header.frame.AtOrigin();
    } else if (input.Pixels()) {
        bounds = input.offscreen ? input.offscreen->portRect : input.pixMap->frameRect;
    } else if (input.desc) {
        bounds = input.desc->Bounds();
    }
    return input.IsSet() ? kOk : kBadParameter;
}

Result ExportBaseGetSourceDepth(ExportBase& self, PixelFormat& depth) {
    const ExportInput& input = self.input;
    if (input.Pixels()) {
        depth = DepthOfPixels(*input.Pixels());
    } else if (input.HasImporter()) {
        OwnedDesc desc;
        TRY(Call(input.importer, importer::GetImageDesc, desc.Out()));
        depth = desc->depth;
    } else {
        depth = input.desc ? DepthOfData(*input.desc.Get(), input.UsedPart(input.data)) : 24;
    }
    return kOk;
}

}  // namespace zv
