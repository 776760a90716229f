// The LZW strip decoder (TIFF 6.0, section 13). Every string of the table has been written to the strip's
// output before, so a code is copied from there whole.
#include <cstring>

#include "tiff/decoding.h"

namespace zv::tiff {
namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

// The output has this much room behind its end, so that strings are copied a word at a time.
constexpr size_t kSlack = 8;

// Copies `count` bytes of earlier output forwards: every byte needed lies before `to`, so a word may take
// bytes past them that are overwritten later.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t count) {
    for (size_t at = 0; at < count; at += kSlack) std::memcpy(to + at, from + at, kSlack);
}

struct Entry {
    uint32_t offset;  // where the string was written
    uint32_t length;
};

// The code stream, most significant bit first. Its state lives in locals, where stores into the output
// cannot be taken to change it.
class CodeReader {
public:
    explicit CodeReader(StripInput& input) : input_(input) {}

    // The next code of `width` bits; false at the end of the strip.
    bool Next(int width, uint32_t* code, Result* result) {
        if (count_ < width) [[unlikely]] {
            if (!Refill(width, result)) return false;
        }
        count_ -= width;
        *code = static_cast<uint32_t>(bits_ >> count_) & ((1u << width) - 1);
        return true;
    }

private:
    bool Refill(int width, Result* result) {
        while (count_ < width) {
            if (at_ == end_) {
                *result = input_.Consume(used_);
                Bytes chunk;
                if (*result == kOk) *result = input_.Peek(kMaxLoadBytes, &chunk);
                if (*result != kOk || chunk.empty()) return false;
                at_ = chunk.data();
                end_ = chunk.data() + chunk.size();
                used_ = chunk.size();
            }
            while (count_ <= 56 && at_ != end_) {
                bits_ = bits_ << 8 | *at_++;
                count_ += 8;
            }
        }
        return true;
    }

    StripInput& input_;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    size_t used_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// Decodes into `out` until it is full or the data ends; `produced` counts what was written either way.
Result DecodeLZW(StripInput& input, MutableBytes out, Entry* table, size_t* produced) {
    CodeReader reader(input);
    uint8_t* const base = out.data();
    const size_t end = out.size();
    size_t at = 0;
    uint32_t next = kFirstFree;
    int width = 9;
    size_t previousOffset = 0;
    uint32_t previousLength = 0;  // 0 before the first string after a Clear
    bool sawClear = false;
    Result result = kOk;
    const auto finish = [&](Result outcome) {
        *produced = at;
        return outcome;
    };

    while (at < end) {
        uint32_t code = 0;
        // The strip ends before its rows do.
        if (!reader.Next(width, &code, &result)) return finish(result != kOk ? result : kBadImageData);

        if (code == kClear) {
            sawClear = true;
            next = kFirstFree;
            width = 9;
            previousLength = 0;
            continue;
        }
        if (code == kEndOfInformation && sawClear) break;
        if (!sawClear) return finish(kBadImageData);
        if (previousLength == 0) {
            if (code > 255) return finish(kBadImageData);
            base[at] = static_cast<uint8_t>(code);
            previousOffset = at++;
            previousLength = 1;
            continue;
        }
        if (next >= kTableSize) return finish(kBadImageData);

        uint32_t length;
        const size_t room = end - at;
        if (code < 256) {
            base[at] = static_cast<uint8_t>(code);
            length = 1;
        } else if (code < next) {
            const Entry entry = table[code];
            length = entry.length;
            CopyString(base + at, base + entry.offset, std::min<size_t>(length, room));
        } else if (code == next) {
            // The previous string and its own first byte: it ends where this one begins.
            length = previousLength + 1;
            CopyString(base + at, base + previousOffset, std::min<size_t>(previousLength, room));
            if (previousLength < room) base[at + previousLength] = base[previousOffset];
        } else {
            return finish(kBadImageData);
        }
        table[next++] = {static_cast<uint32_t>(previousOffset), previousLength + 1};
        if (next == 511 || next == 1023 || next == 2047) ++width;  // one code early, as writers do
        previousOffset = at;
        previousLength = length;
        at += std::min<size_t>(length, room);
    }
    return finish(kOk);
}

}  // namespace

Result TIFFDecodeLZWStrip(DecodeContext& context, const Strip& strip) {
    const RowFormat& format = context.format;
    if (format.IsYCbCr() || format.photometric == kPaletteWithAlpha || format.path == kPathGrey12) {
        return kBadParameter;
    }
    const size_t rowBytes = FileRowBytes(format, strip.width);
    const uint64_t total = uint64_t(rowBytes) * strip.rows;
    if (total > kMaxBlockSize) return kBadImageData;
    if (context.buffer.size() < total + kSlack) TRY(context.buffer.Allocate(total + kSlack));
    HostArray<Entry> table;
    TRY(table.Allocate(kTableSize));

    StripInput input(context.source, strip);
    TRY(input.Start());
    size_t produced = 0;
    const Result result = DecodeLZW(input, context.buffer.Span().first(total), table.data(), &produced);

    // Rows that the data did not reach keep what they held.
    for (uint32_t y = 0; y < produced / std::max<size_t>(rowBytes, 1) && y < strip.rows; ++y) {
        uint8_t* row = context.buffer.data() + y * rowBytes;
        if (format.flags & kHorizontalPredictor) UndoPredictor(format, strip.width, row);
        DropSkippedSamples(format, strip.width, row, row);
        ConvertRow(format, strip.width, row, strip.destination[y]);
    }
    return result;
}

}  // namespace zv::tiff
