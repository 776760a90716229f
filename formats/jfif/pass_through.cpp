// Writes a JPEG interchange file from the input's JPEG stream without decoding it (T.81, annex B): the frame,
// tables and scans are copied; the JFIF, Exif and ICC segments and the comments become the exporter's own.
#include "formats/jfif/exporter.h"
#include "frame/bytes/writer.h"
#include "frame/jpeg_markers.h"
#include "frame/profile.h"

namespace zv::jfif {
namespace {

using namespace std::string_view_literals;
using namespace jpeg;

constexpr int kMaxSegments = 9999;
constexpr size_t kSmallestBuffer = 1024;
constexpr size_t kLargestBuffer = 32768;
constexpr size_t kLargestExifSegment = 65530;
constexpr size_t kProfileChunk = 32000;
constexpr size_t kMostProfileChunks = 255;

constexpr std::string_view kCommentText = "QuarnMark\n";

// Huffman and arithmetic tables, quantisation tables, the number of lines, the restart interval.
bool IsTableOrParameter(uint8_t marker) {
    return OneOf(marker, 0xC4, 0xCC, 0xDB, 0xDC, 0xDD);
}

// The input as a stream of bytes, read in pieces of at most the copy buffer.
class InputCursor {
public:
    explicit InputCursor(ExportJFIF& self) : self_(self) {}

    Result Open() {
        TRY(Call(self_.target, exporter::GetInputDataSize, &size_));
        if (size_ < 4) return kBadImageData;
        return AllocateCopyBuffer(std::clamp<size_t>(size_, kSmallestBuffer, kLargestBuffer), buffer_);
    }

    uint32_t Left() const { return size_ - position_; }
    size_t BufferSize() const { return buffer_.size(); }

    // The next `count` bytes, at most the buffer's size, without moving past them.
    Result Peek(size_t count, Bytes* out) {
        if (count > Left() || count > buffer_.size()) return kBadImageData;
        TRY(Call(self_.target, exporter::ReadInputData, buffer_.data(), position_, count));
        *out = buffer_.Span().first(count);
        return kOk;
    }

    Result Skip(size_t count) {
        if (count > Left()) return kBadImageData;
        position_ += count;
        return kOk;
    }

    // The length of the segment at the cursor, which counts itself.
    Result SegmentLength(uint16_t* length) {
        Bytes header;
        TRY(Peek(4, &header));
        *length = LoadBig<uint16_t>(&header[2]);
        return *length < 2 ? kBadImageData : kOk;
    }

    bool SegmentHasIdentifier(std::string_view identifier) {
        uint16_t length = 0;
        Bytes head;
        if (SegmentLength(&length) != kOk || length - 2u < identifier.size()) return false;
        return Peek(4 + identifier.size(), &head) == kOk && TextOf(head.subspan(4)) == identifier;
    }

    Result DropSegment() {
        uint16_t length = 0;
        TRY(SegmentLength(&length));
        return Skip(2 + size_t{length});
    }

    Result CopySegment() {
        uint16_t length = 0;
        TRY(SegmentLength(&length));
        for (size_t rest = 2 + size_t{length}; rest > 0;) {
            Bytes piece;
            TRY(Peek(std::min(rest, buffer_.size()), &piece));
            TRY(WriteOutput(self_, piece));
            TRY(Skip(piece.size()));
            rest -= piece.size();
        }
        return kOk;
    }

    // The scan header, then the entropy-coded data up to the marker that ends it: a marker other than a
    // stuffed zero or a restart marker.
    Result CopyScan() {
        TRY(CopySegment());
        for (bool ended = false; !ended;) {
            const size_t count = std::min<size_t>(Left(), buffer_.size());
            if (count <= 1) return kBadImageData;  // no end, or an FF that nothing follows
            Bytes piece;
            TRY(Peek(count, &piece));
            size_t taken = 0;
            while (taken < count) {
                if (piece[taken] != kMarker) {
                    ++taken;
                } else if (taken + 1 == count) {
                    break;  // to be seen with the byte after it
                } else if (const uint8_t next = piece[taken + 1]; next == 0 || IsRestartMarker(next)) {
                    taken += 2;
                } else {
                    ended = true;
                    break;
                }
            }
            TRY(WriteOutput(self_, piece.first(taken)));
            TRY(Skip(taken));
        }
        return kOk;
    }

private:
    ExportJFIF& self_;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    HostArray<uint8_t> buffer_;
};

Result WriteExifSegment(ExportJFIF& self, Handle block) {
    const size_t size = HostMemBlockSize(block);
    if (size + 8 > kLargestExifSegment) return kBadParameter;
    TRY(WriteOutput(self, FieldWriter<10>().U8(kMarker).U8(kAPP1).U16(size + 8).Text("Exif\0\0"sv)));
    return WriteOutput(self, ContentsOf(block));
}

Result WriteJFIFSegment(ExportJFIF& self) {
    Resolution resolution;
    if (self.resolution) {
        resolution = *self.resolution;
    } else {
        OwnedDesc desc;
        TRY(Call(self.target, exporter::GetInputImageDesc, desc.Out()));
        if (!desc) return kBadParameter;
        resolution = {desc->horizRes, desc->vertRes};
    }
    return WriteOutput(self, FieldWriter<18>()
                                 .U8(kMarker)
                                 .U8(kAPP0)
                                 .U16(16)
                                 .Text("JFIF\0"sv)
                                 .U16(0x0101)
                                 .U8(1)  // dots per inch
                                 .U16(static_cast<uint16_t>(resolution.horizontal >> 16))
                                 .U16(static_cast<uint16_t>(resolution.vertical >> 16))
                                 .U16(0));
}

Result WriteCommentSegment(ExportJFIF& self) {
    return WriteOutput(self, FieldWriter<14>().U8(kMarker).U8(kComment).U16(12).Text(kCommentText));
}

// The profile in numbered chunks (ICC.1, annex B.4), which number at most 255.
Result JFIFWriteProfileSegments(ExportJFIF& self, PixelFormat context) {
    if (!QueryProfileFlag(self.colorProfile, context)) return kOk;
    const HandleLock lock(self.colorProfile);
    const Bytes profile = lock.Contents();
    const size_t count = (profile.size() + kProfileChunk - 1) / kProfileChunk;
    if (count > kMostProfileChunks) return kBadParameter;
    for (size_t index = 0; index < count; ++index) {
        const Bytes chunk = profile.subspan(index * kProfileChunk)
                                .first(std::min(kProfileChunk, profile.size() - index * kProfileChunk));
        TRY(WriteOutput(self, FieldWriter<18>()
                                  .U8(kMarker)
                                  .U8(kAPP2)
                                  .U16(chunk.size() + 16)
                                  .Text("ICC_PROFILE\0"sv)
                                  .U8(index + 1)
                                  .U8(count)));
        TRY(WriteOutput(self, chunk));
    }
    return kOk;
}

Result CopyFrameHeader(ExportJFIF& self, InputCursor& input) {
    Bytes header;
    TRY(input.Peek(10, &header));
    const uint8_t components = header[9];
    TRY(input.CopySegment());
    return JFIFWriteProfileSegments(self, components == 1 ? 40 : components == 3 ? 24 : 0);
}

// An APPn segment of the kinds that the exporter writes itself is dropped; so are the others, unless the user
// markers are kept. The Adobe segment says how the colours are coded, and always stays.
Result CopyOrDropApplicationSegment(ExportJFIF& self, InputCursor& input, uint8_t marker) {
    if (marker == kAPP14 && input.SegmentHasIdentifier("Adobe"sv)) return input.CopySegment();
    if (!self.copyUserMarkers) return input.DropSegment();
    const bool isOwn = (marker == kAPP0 && input.SegmentHasIdentifier("JFIF\0"sv)) ||
                       (marker == kAPP1 && input.SegmentHasIdentifier("Exif\0"sv)) ||
                       (marker == kAPP2 && input.SegmentHasIdentifier("ICC_PROFILE\0"sv));
    return isOwn ? input.DropSegment() : input.CopySegment();
}

Result WalkSegments(ExportJFIF& self, InputCursor& input) {
    bool sawFrame = false;
    for (int steps = 0;;) {
        Bytes bytes;
        TRY(input.Peek(2, &bytes));
        if (bytes[0] != kMarker) return kBadImageData;
        const uint8_t marker = bytes[1];
        if (marker == kMarker) {  // a fill byte
            TRY(input.Skip(1));
            continue;
        }
        if (marker == kEndOfImage) return WriteOutput(self, std::array<uint8_t, 2>{kMarker, kEndOfImage});
        if (++steps > kMaxSegments) return kBadImageData;  // rather than a file cut short

        if (IsFrameHeader(marker)) {
            if (std::exchange(sawFrame, true)) return kBadImageData;
            TRY(CopyFrameHeader(self, input));
        } else if (IsTableOrParameter(marker)) {
            TRY(input.CopySegment());
        } else if (marker == kStartOfScan) {
            TRY(input.CopyScan());
        } else if (marker >= 0xD0 && marker <= kStartOfImage) {
            return kBadImageData;
        } else if (marker >= kAPP0 && marker <= kAPP15) {
            TRY(CopyOrDropApplicationSegment(self, input, marker));
        } else if (marker == kComment || !self.copyUserMarkers) {
            TRY(input.DropSegment());
        } else {
            TRY(input.CopySegment());
        }
    }
}

}  // namespace

Result ExportJFIFPassThrough(ExportJFIF& self) {
    OwnedHandle exifBlock;
    if (self.exifOn) TRY(JFIFMakeExifBlock(self, exifBlock));

    InputCursor input(self);
    TRY(input.Open());
    Bytes start;
    TRY(input.Peek(2, &start));
    if (start[0] != kMarker || start[1] != kStartOfImage) return kBadImageData;
    TRY(WriteOutput(self, start));
    TRY(input.Skip(2));

    TRY(self.exifOn ? WriteExifSegment(self, exifBlock) : WriteJFIFSegment(self));
    TRY(WriteCommentSegment(self));
    return WalkSegments(self, input);
}

}  // namespace zv::jfif
