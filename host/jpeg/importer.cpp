// 'grip'/'JPEG': describes a JPEG file from the segments before its first scan (T.81, annex B).
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/importer_support.h"
#include "frame/jpeg_markers.h"
#include "host/components/built_in.h"
#include "host/resources/resource_set.h"

namespace zv::host {
namespace {

using namespace std::string_view_literals;

using namespace jpeg;

constexpr int kMaxHeaderSteps = 100000;

// Calls `visit(marker, payload)` for each segment before the first scan.
template <class Visit>
Result WalkSegments(ImporterStorage& self, Visit visit) {
    // A file that ends before its first scan is damaged, so the end of data becomes kBadImageData.
    const auto read = [&](uint64_t offset, MutableBytes buffer) {
        const Result result = CallImporterReadData(self, offset, buffer);
        return result == kEndOfData ? kBadImageData : result;
    };
    HostArray<uint8_t> buffer;
    // Large enough for any payload, whose length field has 16 bits. Every segment reuses it, so a
    // visitor must copy what it wants to keep.
    TRY(buffer.Allocate(UINT16_MAX));
    uint64_t offset = 0;
    for (int step = 0; step < kMaxHeaderSteps; ++step) {
        std::array<uint8_t, 4> header;
        TRY(read(offset, header));
        const uint8_t marker = header[1];
        if (header[0] != kMarker || OneOf(marker, 0x00, 0xFF)) {  // fill bytes, or rubbish between segments
            // One byte at a time, so FF FF E0 is taken as the marker FF E0 at the second step.
            ++offset;
        } else if (marker >= 0xD0 && marker <= 0xD9) {  // markers without a segment
            offset += 2;
        } else if (marker == kStartOfScan) {
            return kOk;
        } else {
            // The length counts its own two bytes: 16 means 14 bytes of payload and a move of 18
            // to the next marker. A stated 0 or 1 is raised to 2, which keeps the subtraction
            // below from wrapping.
            const size_t length = std::max<size_t>(LoadBig<uint16_t>(&header[2]), 2);
            const MutableBytes payload = buffer.Span().first(length - 2);
            TRY(read(offset + 4, payload));
            TRY(visit(marker, ByteReader(payload)));
            offset += 2 + length;
        }
    }
    return kBadImageData;
}

// Consumes bytes even when they differ, so a caller reads on only after a match. The sv literals
// passed in count their final zero.
bool TakeIdentifier(ByteReader& segment, std::string_view identifier) {
    return TextOf(segment.Take(identifier.size())) == identifier;
}

void ReadDensity(ByteReader segment, ImageDesc& desc) {
    if (!TakeIdentifier(segment, "JFIF\0"sv)) return;
    segment.Skip(2);
    const uint8_t unit = segment.U8();  // 1 inch, 2 centimetre
    const uint16_t across = segment.U16();
    const uint16_t down = segment.U16();
    // Without a unit the two numbers give only an aspect ratio, so the resolution is left alone.
    // 118 dots per centimetre become 299.72 per inch.
    if (!OneOf(unit, 1, 2) || across == 0 || down == 0) return;
    desc.horizRes = HostFixFromDouble(across * (unit == 2 ? 2.54 : 1));
    desc.vertRes = HostFixFromDouble(down * (unit == 2 ? 2.54 : 1));
}

Result Validate(ImporterStorage& self, bool& valid) {
    std::array<uint8_t, 3> start{};
    valid = false;
    // A file too short for three bytes is an answer of not valid, not an error.
    TRY(Allow(kEndOfData, CallImporterReadData(self, 0, start)));
    valid = start == std::array<uint8_t, 3>{kMarker, kStartOfImage, kMarker};
    return kOk;
}

Result GetImageDesc(ImporterStorage& self, ImageDescHandle& out) {
    out = nullptr;
    ImageDesc fields{.codecType = "jpeg"_cc,
                     .vendorCode = "zarv"_cc,
                     .spatialQ = kNormalQuality,
                     .codecName = CodecName("JPEG")};
    int components = 0;
    TRY(WalkSegments(self, [&](uint8_t marker, ByteReader segment) {
        if (marker == kAPP0) ReadDensity(segment, fields);
        // Once a component count is known, later frame headers are ignored. The skipped byte is
        // the sample precision, and height comes before width.
        if (IsFrameHeader(marker) && components == 0) {
            segment.Skip(1);
            fields.height = segment.I16();
            fields.width = segment.I16();
            components = segment.U8();
        }
        return kOk;
    }));
    // Sizes are read as signed, so a width of 40000 comes out as -25536 and is refused here, as is
    // a file without a frame header, whose component count stays 0.
    if (fields.Bounds().IsEmpty() || !OneOf(components, 1, 3, 4)) return kBadImageData;
    fields.depth = components == 1 ? 40 : 24;

    OwnedDesc desc;
    TRY(HostImgDescNew(fields, desc.Out()));
    if (components == 4) TRY(AddWordExtension(desc, kColorSpaceExtension, kCMYK));
    out = desc.Release();
    return kOk;
}

// The profile comes in numbered chunks (ICC.1, annex B.4), which need not be in order.
Result GetColorProfile(ImporterStorage& self, Handle& out) {
    out = nullptr;
    // Indexed by a one-byte chunk number, which cannot reach beyond 256 slots.
    std::array<OwnedHandle, 256> chunks;
    size_t count = 0;
    TRY(WalkSegments(self, [&](uint8_t marker, ByteReader segment) {
        if (marker != kAPP2 || !TakeIdentifier(segment, "ICC_PROFILE\0"sv)) return kOk;
        const uint8_t number = segment.U8();
        count = segment.U8();
        return HostMemBlockFromBytes(segment.Rest(), chunks[number].Out());
    }));
    if (count == 0) return kOk;

    OwnedHandle profile;
    TRY(HostMemNewBlock(0, profile.Out()));
    // Numbers start at 1: a count of 3 joins slots 1 to 3, and a gap among them fails the call.
    for (const OwnedHandle& chunk : std::span(chunks).subspan(1, count)) {
        TRY(chunk ? HostMemAppendBytes(profile, ContentsOf(chunk)) : kBadImageData);
    }
    out = profile.Release();
    return kOk;
}

Result MIMETypes(ImporterStorage&, AtomContainer& out) {
    return MakeMIMEContainer({"JPEG image", {"image/jpeg"}, {"jpg", "jpeg"}}, &out);
}

// clang-format off
using Table = FormatTable<ImporterStorage, 0x10000,
    On<importer::GetImageDesc, GetImageDesc>,
    On<importer::Validate, Validate>,
    On<importer::MIMETypes, MIMETypes>,
    On<importer::GetColorProfile, GetColorProfile>>;
// clang-format on

}  // namespace

Result DispatchJPEGImporter(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
