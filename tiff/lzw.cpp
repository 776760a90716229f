// The LZW strip decoder (TIFF 6.0, section 13). Every string of the table has been written to the strip's
// output before, so a code is copied from there whole.
#include <cstring>

#include "tiff/bit_feed.h"

namespace zv::tiff {
namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

struct Entry {
    uint32_t offset;  // where the string was written
    uint32_t length;
};

// Decodes into `out` until it is full or the data ends; `produced` counts what was written either way.
Result DecodeLZW(StripInput& input, MutableBytes out, Entry* table, size_t* produced) {
    BitFeed feed(input);
    uint8_t* const base = out.data();
    const size_t end = out.size();
    size_t at = 0;
    uint32_t next = kFirstFree;
    int width = 9;
    size_t previousOffset = 0;
    uint32_t previousLength = 0;  // 0 before the first string after a Clear
    bool sawClear = false;
    const AtScopeExit report([&] { *produced = at; });

    while (at < end) {
        TRY(feed.Want(width));
        if (feed.Ready() < width) return kBadImageData;  // the strip ends before its rows do
        const uint32_t code = feed.Look(width);
        feed.Use(width);

        if (code == kClear) {
            sawClear = true;
            next = kFirstFree;
            width = 9;
            previousLength = 0;
            continue;
        }
        if (code == kEndOfInformation && sawClear) return kOk;
        if (!sawClear) return kBadImageData;
        if (previousLength == 0) {
            if (code > 255) return kBadImageData;
            base[at] = static_cast<uint8_t>(code);
            previousOffset = at++;
            previousLength = 1;
            continue;
        }
        if (next >= kTableSize) return kBadImageData;

        uint32_t length;
        const size_t room = end - at;
        if (code < 256) {
            base[at] = static_cast<uint8_t>(code);
            length = 1;
        } else if (code < next) {
            length = table[code].length;
            std::memcpy(base + at, base + table[code].offset, std::min<size_t>(length, room));
        } else if (code == next) {
            // The previous string and its own first byte: it ends where this one begins.
            length = previousLength + 1;
            std::memcpy(base + at, base + previousOffset, std::min<size_t>(previousLength, room));
            if (previousLength < room) base[at + previousLength] = base[previousOffset];
        } else {
            return kBadImageData;
        }
        table[next++] = {static_cast<uint32_t>(previousOffset), previousLength + 1};
        if (next == 511 || next == 1023 || next == 2047) ++width;  // one code early, as writers do
        previousOffset = at;
        previousLength = length;
        at += std::min<size_t>(length, room);
    }
    return kOk;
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
    if (context.buffer.size() < total) TRY(context.buffer.Allocate(total));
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
        ConvertRow(format, strip.width, row, strip.destination[y]);
    }
    return result;
}

}  // namespace zv::tiff
