// ImportJP2 recognises JP2 files and describes their image as 'mjp2' data: the code-stream box, with the
// header box's payload as the description's extension. Drawing is its base's.
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/host/imaging.h"
#include "frame/importer_support.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

constexpr ResourceId kMIMEList = -18764;
constexpr size_t kWindowSize = 40960;
constexpr size_t kMaxChannels = 5;  // CMYK and opacity

struct ImportJP2 : ImporterStorage {
    HostArray<uint8_t> window;  // for the walk over the boxes
};

Result ImportJP2Validate(ImportJP2& self, bool& answer) {
    answer = false;
    std::array<uint8_t, kSignatureBox.size()> start;
    TRY(CallImporterReadData(self, 0, start));
    answer = start == kSignatureBox;
    return kOk;
}

Result BaseDataSize(const ImportJP2& self, uint64_t* size) {
    uint32_t total = 0;
    TRY(Call(self.base, importer::GetDataOffsetAndSize, nullptr, &total));
    *size = total;
    return kOk;
}

// Walks the top-level boxes of the first `limit` bytes through a window of the data, which moves whenever a
// box header lies beyond it. A 'jp2c' box may run to the end of the data without saying so.
Result ImportJP2FindBox(ImportJP2& self, FourCC type, uint64_t limit, std::optional<Box>* found) {
    *found = {};
    if (self.window.empty()) TRY(self.window.Allocate(kWindowSize));
    uint64_t windowStart = 0;
    Bytes window;
    const auto load = [&](uint64_t at) {
        const size_t count = std::min<uint64_t>(kWindowSize, limit - at);
        if (CallImporterReadData(self, at, self.window.Span().first(count)) != kOk) return false;
        windowStart = at;
        window = self.window.Span().first(count);
        return true;
    };

    for (uint64_t at = 0; at < limit;) {
        if (at - windowStart + 16 > window.size() && windowStart + window.size() < limit && !load(at))
            return kOk;
        const Bytes header = window.subspan(std::min<uint64_t>(at - windowStart, window.size()));
        ByteReader fields(header);
        const uint32_t length = fields.U32();
        if (fields.U32() == kCodestreamBox && type == kCodestreamBox && !fields.Overran() && length != 1) {
            if (length != 0 && length < kBoxHeaderSize) return kOk;
            const uint64_t rest = limit - at;
            *found = Box{
                .type = kCodestreamBox, .offset = at, .length = length == 0 || length > rest ? rest : length};
            return kOk;
        }
        const std::optional<Box> box = ReadBox(header, at, limit);
        if (!box || (length == 0 && box->type != kCodestreamBox)) return kOk;
        if (box->type == type) {
            *found = box;
            return kOk;
        }
        at = box->End();
    }
    return kOk;
}

Result ImportJP2GetDataOffsetAndSize(ImportJP2& self, uint32_t& offset, uint32_t& size) {
    uint64_t total = 0;
    TRY(BaseDataSize(self, &total));
    std::optional<Box> box;
    TRY(ImportJP2FindBox(self, kCodestreamBox, total, &box));
    if (!box) return kBadImageData;
    offset = static_cast<uint32_t>(box->offset);
    size = static_cast<uint32_t>(box->length);
    return kOk;
}

// The header box's payload, and the size of the image data.
Result ImportJP2ReadHeaderBox(ImportJP2& self, OwnedHandle* payload, uint32_t* dataSize) {
    uint32_t offset = 0;
    TRY(Call(self.target, importer::GetDataOffsetAndSize, &offset, dataSize));
    uint64_t total = 0;
    TRY(BaseDataSize(self, &total));
    std::optional<Box> box;
    TRY(ImportJP2FindBox(self, kHeaderBox, total, &box));
    if (!box) return kBadImageData;
    return ReadDataToHandle(self, box->offset + box->headerSize, box->length - box->headerSize,
                            payload->Out());
}

// Whether the channel definitions make one of the first five components an opacity, or there are none and
// the last of the image's components is one all the same.
Result HasOpacity(Bytes payload, uint16_t components, bool* answer) {
    *answer = HasImplicitOpacity(payload, components);
    const std::optional<Bytes> channels = FindSubBox(payload, kChannelsBox);
    if (!channels) return kOk;
    ByteReader fields(*channels);
    const uint16_t count = fields.U16();
    if (count > kMaxChannels) return kBadImageData;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t channel = fields.U16();
        const uint16_t kind = fields.U16();
        fields.Skip(2);
        if (!fields.Overran() && OneOf(kind, 1, 2) && channel < std::min<uint16_t>(components, kMaxChannels))
            *answer = true;
    }
    return kOk;
}

DepthCode DepthFor(const ImageHeader& header, bool hasOpacity, bool hasPalette) {
    if (hasPalette) return 24;
    switch (header.components) {
        case 1: return header.bitsPerComponent == 7 ? 40 : 24;
        case 2:
        case 4:
        case 5: return hasOpacity ? 32 : 24;
        default: return 24;
    }
}

Result ImportJP2NewDescription(const ImageHeader& header, DepthCode depth, uint32_t dataSize,
                               ImageDescHandle* out) {
    CodecInfoRecord info;
    TRY(HostImgGetCodecInfo(kCodecType, &info));
    ImageDesc fields = DescribeImage(kCodecType, header.width, header.height, depth);
    fields.spatialQ = kNormalQuality;
    fields.codecVersion = info.version;
    fields.codecRevision = info.revision;
    fields.vendorCode = info.vendorCode;
    fields.dataSize = static_cast<int32_t>(dataSize);
    return HostImgDescNew(fields, out);
}

Result ImportJP2GetImageDesc(ImportJP2& self, ImageDescHandle& out) {
    OwnedHandle payload;
    uint32_t dataSize = 0;
    TRY(ImportJP2ReadHeaderBox(self, &payload, &dataSize));
    const Bytes boxes = ContentsOf(payload);
    const std::optional<ImageHeader> header = ReadImageHeader(boxes);
    if (!header) return kBadImageData;
    if (!FitsCoordinates(header->width) || !FitsCoordinates(header->height)) return kBadImageData;

    bool hasOpacity = false;
    TRY(HasOpacity(boxes, header->components, &hasOpacity));
    const bool hasPalette = FindSubBox(boxes, kPaletteBox).has_value();

    OwnedDesc desc;
    TRY(ImportJP2NewDescription(*header, DepthFor(*header, hasOpacity, hasPalette), dataSize, desc.Out()));
    TRY(HostImgDescAddExtension(desc, boxes, kHeaderExtension));
    out = desc.Release();
    return kOk;
}

// clang-format off
using Table = FormatTable<ImportJP2, kComponentVersion,
    On<importer::GetImageDesc, ImportJP2GetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportJP2GetDataOffsetAndSize>,
    On<importer::Validate, ImportJP2Validate>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportJP2, Table)

}  // namespace zv::jp2
