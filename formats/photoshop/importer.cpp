// ImportPhotoShop offers a Photoshop file as several images: 1 is the composite stored at the end of the
// file, 2 and on are its layers. The host's base importer draws them with PhotoShop_CD.
#include "formats/photoshop/layout.h"
#include "formats/photoshop/parser.h"
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/image_resources.h"
#include "frame/iptc.h"

namespace zv::photoshop {
namespace {

constexpr ResourceId kMIMEList = -19093;
constexpr uint32_t kMaxValidSize = 30000;

// State of one importer. Parsing is lazy: the first request that needs the file's parts fills the
// cache, later ones reuse it, and the three handlers that change the data reference or its range
// empty it again.
struct ImportPhotoShop : ImporterStorage {
    uint8_t flagByte = 0;
    std::optional<PhotoshopFile> cache;
};

// The current image: the composite, or one layer.
struct PhotoshopImageInfo {
    PhotoshopHeader header;  // with the layer's channels, rows and columns
    int16_t layout = 0;      // the description's codecVersion
    // For the composite this lies after its compression field, for a layer at the first channel's
    // compression field, because each channel of a layer has its own.
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    int32_t left = 0;
    int32_t top = 0;
    // Points into the cache's layers, so it must not be used after the cache is dropped or parsed
    // anew. Null means the composite, and the other functions choose their path by it.
    const PhotoshopLayerRecord* layer = nullptr;
};

Result ImportPhotoShopDropCache(ImportPhotoShop& self) {
    self.cache.reset();
    return kOk;
}

// The result is built in a local and moved into the cache only after success. A failed parse thus
// leaves the cache empty, and the next request tries again instead of working with half a file.
Result ImportPhotoShopParseFile(ImportPhotoShop& self) {
    Ignore(ImportPhotoShopDropCache(self));
    PhotoshopFile file;
    TRY(ParsePhotoshopFile(self, &file));
    self.cache = std::move(file);
    return kOk;
}

// A layer's bounds must fit the host's coordinates, or its size would wrap.
Result DescribeLayer(const PhotoshopLayerRecord& layer, PhotoshopImageInfo& info) {
    // Bounds within this range can still lie up to 2 × kMaxCoordinate + 1 apart, so
    // ImportPhotoShopGetImageDesc checks the resulting rows and columns once more.
    const auto fits = [](int64_t value) { return value >= -kMaxCoordinate - 1 && value <= kMaxCoordinate; };
    if (!fits(layer.top) || !fits(layer.left) || !fits(layer.bottom) || !fits(layer.right) ||
        layer.bottom < layer.top || layer.right < layer.left) {
        return kBadImageData;
    }
    // The stored count is signed. A negative one becomes 0 before it is converted to the unsigned
    // field, where -1 would read as 65535.
    info.header.channels = std::max<int16_t>(layer.channels, 0);
    info.header.rows = layer.bottom - layer.top;
    info.header.columns = layer.right - layer.left;
    info.layout = kLayerVersion;
    info.dataOffset = layer.dataOffset;
    info.dataSize = layer.dataLength;
    info.left = layer.left;
    info.top = layer.top;
    info.layer = &layer;
    return kOk;
}

// Fills the cache if needed, so callers may use self.cache once this succeeds. Index 0 is answered
// like 1, with the composite. With two layers, 2 and 3 give layers[0] and layers[1], and 4 fails
// because 4 - 2 is not below 2.
Result ImportPhotoShopGetImageInfo(ImportPhotoShop& self, PhotoshopImageInfo* out) {
    if (!self.cache) TRY(ImportPhotoShopParseFile(self));
    const PhotoshopFile& file = *self.cache;
    uint32_t index = 0;
    TRY(Call(self.target, importer::GetImageIndex, &index));

    // The parser accepts a compression of 0 or 1 alone, so the field can serve as the
    // codecVersion: 1 equals kRunLengthLayout, and kLayerLayout is never set for the composite.
    PhotoshopImageInfo info{.header = file.header,
                            .layout = static_cast<int16_t>(file.compositeCompression),
                            .dataOffset = file.compositeOffset,
                            .dataSize = file.compositeSize};
    if (index >= 2) {
        if (index - 2 >= file.layers.size()) return kBadParameter;
        TRY(DescribeLayer(file.layers[index - 2], info));
    }
    *out = info;
    return kOk;
}

Result ImportPhotoShopSetDataRef(ImportPhotoShop& self, Handle reference, FourCC type) {
    // The cached positions and resources belong to the old data. They are dropped before the call,
    // so they are gone even if the base importer returns an error.
    Ignore(ImportPhotoShopDropCache(self));
    return Call(self.base, importer::SetDataRef, reference, type);
}

Result ImportPhotoShopSetDataRefOffsetAndLimit(ImportPhotoShop& self, uint32_t offset, uint32_t limit) {
    Ignore(ImportPhotoShopDropCache(self));
    return Call(self.base, importer::SetDataRefOffsetAndLimit, offset, limit);
}

Result ImportPhotoShopSetDataRefOffsetAndLimit64(ImportPhotoShop& self, int64_t offset, int64_t limit) {
    Ignore(ImportPhotoShopDropCache(self));
    return Call(self.base, importer::SetDataRefOffsetAndLimit64, offset, limit);
}

// Reads the header alone and neither uses nor fills the cache, so a file can be judged without a
// walk over its layers. A failed read is returned as an error, but bytes without the signature or
// version 1 give kOk with valid set to false.
Result ImportPhotoShopValidate(ImportPhotoShop& self, bool& valid) {
    std::array<uint8_t, kHeaderSize> bytes;
    TRY(CallImporterReadData(self, 0, bytes));
    const std::optional<PhotoshopHeader> header = ReadPhotoshopHeader(bytes);
    valid = header && static_cast<int32_t>(header->rows) <= int32_t{kMaxValidSize} &&
            static_cast<int32_t>(header->columns) <= int32_t{kMaxValidSize};
    return kOk;
}

Result ImportPhotoShopImageCount(ImportPhotoShop& self, uint32_t& count) {
    if (!self.cache) TRY(ImportPhotoShopParseFile(self));
    count = self.cache->layers.size() + 1;
    return kOk;
}

Result ImportPhotoShopGetDataOffsetAndSize(ImportPhotoShop& self, uint32_t* offset, uint32_t* size) {
    PhotoshopImageInfo info;
    TRY(ImportPhotoShopGetImageInfo(self, &info));
    // Positions are 64-bit inside the importer, the reply is 32-bit. The cap makes a larger value
    // show as UINT32_MAX instead of wrapping to a small, plausible one.
    StoreIfWanted(offset, std::min<uint64_t>(info.dataOffset, UINT32_MAX));
    StoreIfWanted(size, std::min<uint64_t>(info.dataSize, UINT32_MAX));
    return kOk;
}

Result ImportPhotoShopDefaultMatrix(ImportPhotoShop& self, HostMatrix& matrix) {
    PhotoshopImageInfo info;
    TRY(ImportPhotoShopGetImageInfo(self, &info));
    HostMatrixSetIdentity(&matrix);
    // A layer is placed by its left and top bounds, scaled from whole pixels to the matrix's
    // fixed-point form: left 10 and top -5 move it by (10, -5). The composite keeps the identity.
    if (info.layer) HostMatrixTranslate(&matrix, info.left * kFixedOne, info.top * kFixedOne);
    return kOk;
}

// The grey of a duotone image, with 0 for black.
Result AttachBlackFirstGreys(ImageDescHandle desc) {
    OwnedColorTable greys;
    TRY(MakeBlackFirstGreys(greys));
    return HostImgDescSetColorTable(desc, greys);
}

Result CheckSampleBits(const PhotoshopHeader& header) {
    return OneOf(header.bitsPerChannel, 8, 16) ? kOk : kBadImageData;
}

// Grey and duotone with a transparency are drawn as 32-bit pixels of grey, which keep the alpha.
Result AddGreyWithAlpha(ImageDescHandle desc) {
    desc->depth = 32;
    return AddWordExtension(desc, kColorSpaceExtension, 40);
}

// The depth, and the extensions that tell the codec what the depth does not.
Result AddColorMode(const PhotoshopHeader& header, ColorTableHandle table, bool hasAlpha,
                    ImageDescHandle desc) {
    switch (header.mode) {
        case ColorMode::kBitmap: desc->depth = 1; return kOk;
        case ColorMode::kGrey:
            TRY(CheckSampleBits(header));
            if (hasAlpha) {
                TRY(AddGreyWithAlpha(desc));
            } else {
                desc->depth = 8;
                if (table) {
                    TRY(AddWordExtension(desc, kColorSpaceExtension, 40));
                    TRY(HostImgDescSetColorTable(desc, table));
                }
            }
            return AddShortExtension(desc, kSampleBitsExtension, header.bitsPerChannel);
        case ColorMode::kIndexed: desc->depth = 8; return table ? HostImgDescSetColorTable(desc, table) : kOk;
        case ColorMode::kRGB:
            // The depth counts 8 bits a component even when the samples have 16: a 16-bit image
            // with a transparency also gets 32 here, and kSampleBitsExtension tells the codec the
            // difference.
            desc->depth = hasAlpha ? 32 : 24;
            TRY(CheckSampleBits(header));
            return AddShortExtension(desc, kSampleBitsExtension, header.bitsPerChannel);
        case ColorMode::kCMYK:
            // The codec would take 16-bit inks for bytes.
            if (header.channels < 4 || header.bitsPerChannel != 8) return kBadImageData;
            desc->depth = hasAlpha ? 32 : 24;
            return AddWordExtension(desc, kColorSpaceExtension, kCMYK);
        case ColorMode::kDuotone:
            if (header.bitsPerChannel != 8) return kBadImageData;
            if (hasAlpha) return AddGreyWithAlpha(desc);
            desc->depth = 40;
            return AttachBlackFirstGreys(desc);
        default: return kBadImageData;
    }
}

// The form of 16-bit samples, for a destination that can take them whole.
std::optional<PixelFormat> WideFormat(const PhotoshopHeader& header, bool hasAlpha) {
    if (header.bitsPerChannel != 16) return {};
    if (header.mode == ColorMode::kGrey) return hasAlpha ? kAlphaGrey16 : kGrey16;
    if (header.mode == ColorMode::kRGB) return hasAlpha ? kARGB64 : kRGB48;
    return {};
}

// The default covers bitmap, grey, indexed and duotone, which hold one channel of colour.
// FindChannels compares the result with the header's count: an RGB image with 4 channels has one
// to spare, a CMYK image with 4 has none.
size_t ColourChannels(ColorMode mode) {
    switch (mode) {
        case ColorMode::kRGB: return 3;
        case ColorMode::kCMYK: return 4;
        default: return 1;
    }
}

// Whether the image has a transparency, and a layer's channel list for the codec. A layer's transparency is
// its channel -1. The composite's is the channel after the colours: always for RGB, and for the other modes
// only when the file says that it holds the merged transparency.
Result FindChannels(ImportPhotoShop& self, const PhotoshopImageInfo& info, OwnedHandle& channelList,
                    bool* hasAlpha) {
    const PhotoshopHeader& header = info.header;
    if (!info.layer) {
        const bool hasMore = header.channels > ColourChannels(header.mode);
        *hasAlpha = hasMore && (header.mode == ColorMode::kRGB ||
                                (self.cache->mergedAlpha && header.mode != ColorMode::kIndexed &&
                                 header.mode != ColorMode::kBitmap));
        return kOk;
    }
    *hasAlpha = false;
    const uint64_t bytes = uint64_t{header.channels} * kLayerChannelBytes;
    TRY(ReadDataToHandle(self, info.layer->channelsPos, bytes, channelList.Out()));
    ByteReader list(ContentsOf(channelList));
    // I16 takes the id and Skip(4) the length, 6 bytes an entry. The |= keeps a match while later
    // entries are read, as the transparency may stand anywhere in the list.
    for (size_t k = 0; k < header.channels; ++k, list.Skip(4)) *hasAlpha |= list.I16() == kTransparencyId;
    return kOk;
}

// Gathers the facts about the image first, then builds the description in an owner that is
// released to the caller at the very end. On an error, out is null.
Result ImportPhotoShopGetImageDesc(ImportPhotoShop& self, ImageDescHandle& out) {
    out = nullptr;
    PhotoshopImageInfo info;
    TRY(ImportPhotoShopGetImageInfo(self, &info));
    const PhotoshopHeader& header = info.header;
    if (header.rows > kMaxCoordinate || header.columns > kMaxCoordinate) return kBadImageData;

    OwnedHandle channelList;
    bool hasAlpha = false;
    TRY(FindChannels(self, info, channelList, &hasAlpha));

    OwnedDesc desc;
    // The depth of 0 is a placeholder: each mode that AddColorMode accepts sets the real one.
    ImageDesc fields = DescribeImage(kCodecType, header.columns, header.rows, 0);
    fields.codecVersion = info.layout;
    TRY(HostImgDescNew(fields, desc.Out()));
    // The form of 16-bit samples comes before the grey's colour space of 40: whoever reads the colour space
    // takes the first, and with 40 first a grey image could never be drawn with its 16 bits.
    if (const std::optional<PixelFormat> format = WideFormat(header, hasAlpha)) {
        TRY(AddWordExtension(desc, kColorSpaceExtension, *format));
    }
    TRY(AddColorMode(header, self.cache->colorTable, hasAlpha, desc));
    TRY(AddShortExtension(desc, kChannelCountExtension, header.channels));
    if (channelList) TRY(HostImgDescAddExtension(desc, ContentsOf(channelList), kLayerChannelsExtension));
    // An RGB composite with a spare channel has hasAlpha even without mergedAlpha. Its colours are
    // then not declared matted, and neither are a layer's.
    if (!info.layer && hasAlpha && self.cache->mergedAlpha) {
        TRY(AddShortExtension(desc, kMattedExtension, 1));
    }
    if (const std::optional<Resolution> resolution =
            FindResourceResolution(ContentsOf(self.cache->imageResources))) {
        desc->horizRes = resolution->horizontal;
        desc->vertRes = resolution->vertical;
    }
    out = ImageDescHandle(desc.Release());
    return kOk;
}

Result AddLayerMetadata(ImportPhotoShop& self, const PhotoshopLayerRecord& layer, UserData list) {
    const auto add = [list](FourCC type, Bytes data) { return HostUserDataAdd(list, data, type); };
    std::array<uint8_t, 4> key;
    StoreBig(key.data(), layer.blendKey);
    TRY(add("nth?"_cc, BytesOf("n=ly")));
    TRY(add("lmod"_cc, key));
    TRY(add("lopa"_cc, std::array{layer.opacity}));
    TRY(add("lclp"_cc, std::array{layer.clipping}));
    TRY(add("lflg"_cc, std::array{layer.flags}));

    OwnedHandle scratch;
    // The parser recorded the position alone. The name is a length byte and then that many
    // characters, so the text starts one byte further on.
    if (layer.namePos != 0) {
        uint8_t length = 0;
        TRY(CallImporterReadData(self, layer.namePos, {&length, 1}));
        if (length != 0) {
            TRY(ReadDataToHandle(self, layer.namePos + 1, length, scratch.Out()));
            TRY(HostUserDataAddText(list, ContentsOf(scratch), TextItemType("lnm"), 1, TextRegion::kDefault));
        }
    }
    if (layer.unicodeNamePos != 0) {
        std::array<uint8_t, 4> count;
        TRY(CallImporterReadData(self, layer.unicodeNamePos, count));
        // A u32 count of 16-bit units precedes the text: a count of 5 means 10 bytes, starting 4
        // bytes on. The product is taken in 64 bits, as a count of 0x80000000 would give 0 in 32.
        // The item holds the text without its count.
        const uint64_t bytes = uint64_t{2} * LoadBig<uint32_t>(count.data());
        if (bytes != 0) {
            TRY(ReadDataToHandle(self, layer.unicodeNamePos + 4, bytes, scratch.Out()));
            TRY(add("luni"_cc, ContentsOf(scratch)));
        }
    }
    return kOk;
}

Result ImportPhotoShopGetMetadata(ImportPhotoShop& self, UserData list) {
    PhotoshopImageInfo info;
    TRY(ImportPhotoShopGetImageInfo(self, &info));
    TRY(AddImageResourceMetadata(list, ContentsOf(self.cache->imageResources)));

    if (info.header.mode == ColorMode::kRGB && info.header.channels > 3) {
        std::array<uint8_t, 4> alphaMode;
        // An RGB composite gets 257 exactly when ImportPhotoShopGetImageDesc marks it as matted,
        // so the two conditions must change together. Layers get 256.
        StoreBig<uint32_t>(alphaMode.data(), !info.layer && self.cache->mergedAlpha ? 257 : 256);
        TRY(HostUserDataSetItem(list, alphaMode, "almo"_cc, 1));
    }
    return info.layer ? AddLayerMetadata(self, *info.layer, list) : kOk;
}

// A missing or incomplete profile is no error: the result is kOk with out null, so callers must
// test out. The profile is the whole file's, but the image index is still checked, and one past
// the layers fails.
Result ImportPhotoShopGetColorProfile(ImportPhotoShop& self, Handle& out) {
    out = nullptr;
    PhotoshopImageInfo info;
    TRY(ImportPhotoShopGetImageInfo(self, &info));
    const std::optional<ImageResource> profile =
        FindImageResource(ContentsOf(self.cache->imageResources), kProfileResource);
    return profile && profile->isComplete ? HostMemBlockFromBytes(profile->data, &out) : kOk;
}

// clang-format off
using Table = FormatTable<ImportPhotoShop, 0x30015,
    On<importer::SetDataRef, ImportPhotoShopSetDataRef>,
    On<importer::GetImageDesc, ImportPhotoShopGetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportPhotoShopGetDataOffsetAndSize>,
    On<importer::SetDataRefOffsetAndLimit, ImportPhotoShopSetDataRefOffsetAndLimit>,
    On<importer::Validate, ImportPhotoShopValidate>,
    On<importer::GetMetadata, ImportPhotoShopGetMetadata>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<importer::ImageCount, ImportPhotoShopImageCount>,
    On<importer::SetDataRefOffsetAndLimit64, ImportPhotoShopSetDataRefOffsetAndLimit64>,
    On<importer::DefaultMatrix, ImportPhotoShopDefaultMatrix>,
    On<importer::GetColorProfile, ImportPhotoShopGetColorProfile>,
    On<importer::SetStoredFlagByte, SetStorageField<&ImportPhotoShop::flagByte>>,
    On<importer::GetStoredFlagByte, GetStorageField<&ImportPhotoShop::flagByte>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportPhotoShop, Table)

}  // namespace zv::photoshop
