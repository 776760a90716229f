/*
 * Turns a stored code table into a flat look-up array and decodes residual rows with one table
 * access for each sample. A caller opens a stream over a run of rows, may enlarge its block or
 * seek, and then decodes row after row. The stream keeps a window of the run and its place there
 * as a byte offset plus a bit count, since a row need not begin on a byte. Each decode tops the
 * window up, works through a local bit reader, and moves the place when the whole row has
 * succeeded.
 */
#include "photocd/huffman.h"

#include <cstring>

#include "frame/bytes/endian.h"
#include "photocd/tables.h"

namespace zv::photocd {
namespace {

constexpr uint32_t kSync = 0xFFFFFE;
// Counted in bits; as bytes it becomes 65570 / 8 + 8 = 8204, which RowLimit adds so that a full
// search and the row behind it fit into one refill.
constexpr int kSearchPositions = 65570;
constexpr size_t kSearchBytes = kSearchPositions / 8 + 8;

// Reads bits from the top of a 64-bit word, which holds at least 56 after a refill; past the end of the
// bytes it yields zeros and counts them, so that an overrun can be reported afterwards.
class BitReader {
public:
    // The skipped bits, 0 to 7 that the row before used of this byte, are consumed like others, so
    // Position includes them.
    BitReader(Bytes bytes, int skip)
        : begin_(bytes.data()), next_(bytes.data()), end_(bytes.data() + bytes.size()) {
        Refill();
        Consume(skip);
    }

    // The count must be 1 to 56: a shift by 64 is undefined, and a refill promises no more than 56
    // bits. Above 32 the upper bits are cut off, which suits FindRow, as it wants the low 16 of
    // 40.
    uint32_t Peek(int count) {
        if (bits_ < count) Refill();
        return static_cast<uint32_t>(word_ >> (64 - count));
    }
    void Consume(int count) {
        word_ <<= count;
        bits_ -= count;
    }
    uint32_t Take(int count) {
        const uint32_t value = Peek(count);
        Consume(count);
        return value;
    }

    // Bits read from the beginning, and whether they all lay within the bytes.
    uint64_t Position() const { return uint64_t(next_ - begin_ + padding_) * 8 - bits_; }
    // Bits held but not consumed are no overrun: with 3 bytes of data and 5 of padding loaded, 24
    // consumed bits leave 40, and 64 - 40 = 24 is still within the data.
    bool Overran() const { return Position() > uint64_t(end_ - begin_) * 8; }

    void Refill() {
        if (end_ - next_ >= 8) {
            // The bytes beyond the whole ones taken are those that the next refill puts in the same place.
            word_ |= Load<uint64_t>(next_, std::endian::big) >> bits_;
            // Skips the whole bytes that fitted: with 10 bits held, (63 - 10) >> 3 = 6 bytes, and
            // 10 | 56 = 58 = 10 + 48.
            next_ += (63 - bits_) >> 3;
            bits_ |= 56;
            return;
        }
        while (bits_ <= 56) {
            uint64_t byte = 0;
            if (next_ < end_) {
                byte = *next_++;
            } else {
                ++padding_;
            }
            word_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

private:
    const uint8_t* begin_;
    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t word_ = 0;
    int bits_ = 0;
    size_t padding_ = 0;
};

// Where a search finds the wanted row: the reader after its header, or a failure.
Result FindRow(BitReader& reader, uint16_t expectedRow, unsigned flags) {
    for (int tried = 0; tried < kSearchPositions; ++tried) {
        // Moves by single bits because rows are not byte-aligned. Surplus ones before a sync are
        // passed this way too, until 23 ones and a zero line up.
        if (reader.Peek(24) != kSync) {
            reader.Consume(1);
            continue;
        }
        const uint32_t header = reader.Peek(40) & 0xFFFF;
        int row = 0;
        if (flags & kHeaderWithPlane) {
            // Bits 14 and 15 hold the plane, 1 to 12 the row, and bits 13 and 0 must be clear:
            // 0x800A is plane 2, row 5. A malformed header ends the search instead of being passed
            // over.
            if (header & 0x2000 || header & 1) return kBadImageData;
            row = header >> 1 & 0xFFF;
            const unsigned plane = header >> 14;
            if (plane == 1) return kBadImageData;
            // With neither accept flag plane 0 is wanted; with both, planes 2 and 3 are each
            // taken.
            const bool accepted = plane == 0   ? !(flags & (kAcceptPlane2 | kAcceptPlane3))
                                  : plane == 2 ? (flags & kAcceptPlane2) != 0
                                               : (flags & kAcceptPlane3) != 0;
            // No uint16_t equals -1, so the search goes on behind a row of an unwanted plane.
            if (!accepted) row = -1;
        } else {
            if (header & 0xF000 || header & 1) return kBadImageData;
            row = header >> 1 & 0x7FF;
        }
        if (row == expectedRow) {
            reader.Consume(40);
            return kOk;
        }
        reader.Consume(1);
    }
    return kBadImageData;
}

}  // namespace

Result ReadHuffmanTable(Bytes bytes, HuffmanTable& table, size_t* used) {
    if (bytes.empty()) return kBadImageData;
    const size_t count = size_t{bytes[0]} + 1;
    *used = 1 + 4 * count;
    if (bytes.size() < *used) return kBadImageData;
    const Bytes entries = bytes.subspan(1, 4 * count);
    int maxLength = 0;
    for (size_t i = 0; i < count; ++i) maxLength = std::max(maxLength, entries[4 * i] + 1);
    // Codes are left-aligned in 16 bits, so a greater length cannot be stored; the limit also
    // keeps the array at 65536 entries or fewer.
    if (maxLength > 16) return kBadImageData;

    TRY(table.lookUp.AllocateZeroed(size_t{1} << maxLength));
    table.maxLength = maxLength;
    // The first code in the table's order that fits an index wins it.
    for (size_t i = 0; i < count; ++i) {
        const int length = entries[4 * i] + 1;
        const uint32_t code = Load<uint16_t>(&entries[4 * i + 1], std::endian::big) >> (16 - maxLength);
        const int free = maxLength - length;
        if (code & ((1u << free) - 1)) continue;  // bits beyond its length: it fits no index
        const uint16_t entry = static_cast<uint16_t>(length << 8 | entries[4 * i + 3]);
        // A code shorter than maxLength owns each index that starts with it: with maxLength 4, a
        // 2-bit code stored as 0x8000 becomes 8 and fills 8 to 11. An entry is never 0, as its
        // length is at least 1, so 0 can mean a free index.
        for (uint32_t index = code; index < code + (1u << free); ++index) {
            if (table.lookUp[index] == 0) table.lookUp[index] = entry;
        }
    }
    // All ones is the start of the next sync, never a code.
    table.lookUp[table.lookUp.size() - 1] = 0;
    return kOk;
}

size_t ResidualStream::RowLimit(const HuffmanTable& table, int samples) {
    return (40 + size_t(samples) * table.maxLength) / 8 + 16 + kSearchBytes;
}

Result ResidualStream::Open(PackData& data, uint64_t start, uint64_t end, size_t rowLimit) {
    Close();
    end = std::min(end, data.Size());
    if (start >= end) return kBadImageData;
    data_ = &data;
    rowLimit_ = rowLimit;
    start_ = windowStart_ = start;
    end_ = end;
    // In memory the window is the whole run from the start, and neither Refill nor SeekTo has to
    // read.
    if (data.InMemory()) return data.ViewAt(start, end - start, &window_);
    // Each refill keeps less than a row and adds at least one.
    return AllocateAnywhere(block_, std::min<uint64_t>(2 * rowLimit, RunBytes()));
}

bool ResidualStream::Grow(size_t bytes) {
    bytes = std::min<uint64_t>(bytes, RunBytes());
    if (data_->InMemory() || bytes <= block_.size()) return true;
    HostArray<uint8_t> larger;
    if (AllocateAnywhere(larger, bytes) != kOk) return false;
    // The unread bytes are copied before the old block is replaced, because the window points into
    // it. The bit count stays valid, as the same byte is now at offset 0.
    const Bytes unread = window_.subspan(offset_);
    std::ranges::copy(unread, larger.begin());
    windowStart_ += offset_;
    offset_ = 0;
    window_ = larger.Span().first(unread.size());
    block_ = std::move(larger);
    return true;
}

Result ResidualStream::SeekTo(uint64_t position) {
    if (position < start_ || position >= end_) return kBadImageData;
    bit_ = 0;
    // A place still in the window costs no read; in memory this holds for the entire run.
    if (position >= windowStart_ && position - windowStart_ < window_.size()) {
        offset_ = position - windowStart_;
        return kOk;
    }
    windowStart_ = position;
    offset_ = 0;
    const size_t count = std::min<uint64_t>(block_.size(), end_ - position);
    window_ = block_.Span().first(count);
    return data_->ReadAt(position, block_.Span().first(count));
}

// Keeps the unread bytes and reads more behind them.
Result ResidualStream::Refill(size_t wanted) {
    const uint64_t windowEnd = windowStart_ + window_.size();
    // Fewer bytes than wanted are accepted at the end of the run; a row that is cut short there
    // shows up as an overrun in DecodeRow.
    if (window_.size() - offset_ >= wanted || windowEnd >= end_ || data_->InMemory()) return kOk;
    const size_t kept = window_.size() - offset_;
    std::memmove(block_.data(), block_.data() + offset_, kept);
    const size_t added = std::min<uint64_t>(block_.size() - kept, end_ - windowEnd);
    TRY(data_->ReadAt(windowEnd, block_.Span().subspan(kept, added)));
    windowStart_ += offset_;
    offset_ = 0;
    window_ = block_.Span().first(kept + added);
    return kOk;
}

Result ResidualStream::DecodeRow(const HuffmanTable& table, int8_t* out, int samples, uint16_t expectedRow,
                                 unsigned flags) {
    // The window was sized for the limit given to Open, so a table with longer codes or a row with
    // more samples than that is refused.
    if (!data_ || RowLimit(table, samples) > rowLimit_) return kBadImageData;
    const int maxLength = table.maxLength;
    TRY(Refill(rowLimit_));
    BitReader reader(window_.subspan(offset_), bit_);
    if (flags & kSearch) {
        TRY(FindRow(reader, expectedRow, flags));
    } else {
        if (reader.Take(24) != kSync) return kBadImageData;
        // Without a search the row number is skipped unchecked, and the caller relies on the order
        // of the rows.
        reader.Consume(16);
    }
    const uint16_t* lookUp = table.lookUp.data();
    for (int i = 0; i < samples; ++i) {
        const uint16_t entry = lookUp[reader.Peek(maxLength)];
        if (entry == 0) return kBadImageData;
        reader.Consume(entry >> 8);
        out[i] = static_cast<int8_t>(entry & 0xFF);
    }
    // Checked once after the loop, since the reader supplies zeros past the end. On failure the
    // samples may be partly written, but the stream's place has not moved.
    if (reader.Overran()) return kBadImageData;
    const uint64_t position = reader.Position();
    // Position counts from the byte at offset_: 1003 bits move the offset by 125 and leave bit_ at
    // 3.
    offset_ += position / 8;
    bit_ = position % 8;
    return kOk;
}

}  // namespace zv::photocd
