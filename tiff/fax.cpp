// The CCITT strip decoder: Modified Huffman rows, T.4 one- and two-dimensional rows, and T.6 (TIFF 6.0,
// sections 10 and 11). A row is kept as its changing elements, the positions at which the colour changes,
// which is what the two-dimensional codes of the next row refer to.
#include <cstring>

#include "tiff/bit_feed.h"
#include "tiff/fax_tables.h"

namespace zv::tiff {
namespace {

using namespace fax;

constexpr std::array<uint8_t, 256> kBitReversal = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reversed = 0;
        for (int bit = 0; bit < 8; ++bit) reversed |= (i >> bit & 1) << (7 - bit);
        table[i] = static_cast<uint8_t>(reversed);
    }
    return table;
}();

// Sentinels behind the last changing element of a row.
constexpr uint32_t kSentinels = 3;

// Why a row ended: its pixels were all written, an end of line or a bit pattern that is no code came first,
// the data ran out, or T.6 ended its block.
enum class RowEnd { kDone, kEndOfLine, kBadCode, kDataEnded, kEndOfBlock };

// A row's changing elements, first white to black, then black to white, and so on.
struct Changes {
    uint32_t* at = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    // Runs of no length can come without end; a row has room for one change at each pixel and a few more.
    Result Add(uint32_t position) {
        if (count == capacity) return kBadImageData;
        at[count++] = position;
        return kOk;
    }
    // Ends a row at a fault; the rest of the row is white. The run being coded, of the colour after the last
    // change, had reached `reached`: it stays as far as that when that lies within the row, and goes whole,
    // back to the last change, when it went past the end, whose codes cannot be this row's. Only a black run
    // needs a change to end it.
    Result EndWhite(uint64_t reached, uint32_t width) {
        if (count % 2 == 0) return kOk;
        return Add(reached <= width ? static_cast<uint32_t>(reached) : at[count - 1]);
    }
    void Close(uint32_t width) {
        for (uint32_t i = 0; i < kSentinels; ++i) at[count + i] = width;
    }
};

class FaxRowDecoder {
public:
    FaxRowDecoder(BitFeed& feed, uint32_t width, uint32_t mode) : feed_(feed), width_(width), mode_(mode) {}

    Result DecodeOneDimensional(Changes& row, RowEnd* end);
    Result DecodeTwoDimensional(const Changes& reference, Changes& row, RowEnd* end);
    // Passes over everything up to and including the next end of line, after `zeros` zeros already read;
    // kDataEnded when there is none. Within a row anything else is kBadCode.
    Result FindEndOfLine(RowEnd* end, uint32_t zeros = 0, bool isWithinRow = false);
    Result ReadBit(uint32_t* bit, RowEnd* end);

private:
    template <class Table>
    Result ReadCode(const Table& table, uint32_t* value, RowEnd* end);
    Result ReadRun(bool isBlack, uint64_t* run, RowEnd* end);

    BitFeed& feed_;
    const uint32_t width_;
    const uint32_t mode_;
};

// *end says why there is no code: the data ended, an end of line came, or the bits are no code.
template <class Table>
Result FaxRowDecoder::ReadCode(const Table& table, uint32_t* value, RowEnd* end) {
    TRY(feed_.Want(Table::kIndexBits));
    if (feed_.Ready() == 0) {
        *end = RowEnd::kDataEnded;
        return kOk;
    }
    const uint32_t entry = table[feed_.Look(Table::kIndexBits)];
    if (ValueOf(entry) == kZeros) {
        const int zeros = std::min(feed_.Ready(), Table::kIndexBits);
        feed_.Use(zeros);
        return FindEndOfLine(end, zeros, true);
    }
    if (LengthOf(entry) == 0) {
        *end = RowEnd::kBadCode;
        return kOk;
    }
    if (static_cast<int>(LengthOf(entry)) > feed_.Ready()) {
        *end = RowEnd::kDataEnded;
        return kOk;
    }
    feed_.Use(static_cast<int>(LengthOf(entry)));
    if (ValueOf(entry) == kEndOfLine) {
        *end = RowEnd::kEndOfLine;
        return kOk;
    }
    *value = ValueOf(entry);
    return kOk;
}

Result FaxRowDecoder::FindEndOfLine(RowEnd* end, uint32_t zeros, bool isWithinRow) {
    while (true) {
        TRY(feed_.Want(1));
        if (feed_.Ready() == 0) {
            *end = RowEnd::kDataEnded;
            return kOk;
        }
        const uint32_t bit = feed_.Look(1);
        feed_.Use(1);
        if (bit == 0) {
            ++zeros;
        } else if (zeros >= 11) {
            *end = RowEnd::kEndOfLine;
            return kOk;
        } else if (isWithinRow) {
            *end = RowEnd::kBadCode;
            return kOk;
        } else {
            zeros = 0;
        }
    }
}

Result FaxRowDecoder::ReadBit(uint32_t* bit, RowEnd* end) {
    TRY(feed_.Want(1));
    if (feed_.Ready() == 0) {
        *end = RowEnd::kDataEnded;
        return kOk;
    }
    *bit = feed_.Look(1);
    feed_.Use(1);
    return kOk;
}

// Make-up codes, then a terminating code. Without one, *run is what the make-up codes before the fault add up
// to; 64 bits hold any number of them that a strip can carry.
Result FaxRowDecoder::ReadRun(bool isBlack, uint64_t* run, RowEnd* end) {
    *run = 0;
    while (true) {
        uint32_t value = 0;
        *end = RowEnd::kDone;
        TRY(isBlack ? ReadCode(kBlackRuns, &value, end) : ReadCode(kWhiteRuns, &value, end));
        if (*end != RowEnd::kDone) return kOk;
        *run += value;
        if (value < 64) return kOk;
    }
}

Result FaxRowDecoder::DecodeOneDimensional(Changes& row, RowEnd* end) {
    const bool isStrict = mode_ == kModifiedHuffman;
    uint32_t position = 0;
    bool isBlack = false;
    while (true) {
        uint64_t run = 0;
        TRY(ReadRun(isBlack, &run, end));
        if (*end == RowEnd::kDataEnded) return kOk;
        // A bad code, an end of line or a run past the row ends the row, white from there.
        if (*end != RowEnd::kDone || run > width_ - position) {
            return isStrict ? kBadImageData : row.EndWhite(position + run, width_);
        }
        position += static_cast<uint32_t>(run);
        TRY(row.Add(position));
        isBlack = !isBlack;
        if (position == width_) return kOk;
    }
}

Result FaxRowDecoder::DecodeTwoDimensional(const Changes& reference, Changes& row, RowEnd* end) {
    const bool isStrict = mode_ == kT6;
    int64_t a0 = -1;  // before the first pixel
    bool isBlack = false;
    uint32_t j = 0;
    const uint32_t* ref = reference.at;
    while (a0 < int64_t(width_)) {
        uint32_t mode = 0;
        *end = RowEnd::kDone;
        TRY(ReadCode(kModeCodes, &mode, end));
        const uint32_t start = static_cast<uint32_t>(std::max<int64_t>(a0, 0));
        if (*end == RowEnd::kDataEnded) return kOk;
        // In T.6 an end of line is the end of the block, and there is no end of line to find again after a
        // bad code. In T.4 either ends the row: after a bad code it is white from there, while at an end of
        // line the colour of a0 goes on to the row end, as libtiff draws such a row.
        if (*end == RowEnd::kEndOfLine) {
            if (isStrict) *end = RowEnd::kEndOfBlock;
            return kOk;
        }
        if (*end != RowEnd::kDone) return isStrict ? kBadImageData : row.EndWhite(start, width_);

        // b1 is the first change of the reference row right of a0 to the colour opposite a0's; b2 the next.
        while (int64_t(ref[j]) <= a0) ++j;
        const uint32_t k = j + ((j & 1) != uint32_t(isBlack));
        const uint32_t b1 = ref[k];
        const uint32_t b2 = ref[k + 1];
        switch (mode) {
            case kPass: a0 = b2; break;
            case kHorizontal: {
                // Two runs, a1 - a0 and a2 - a1.
                uint32_t at = start;
                for (int i = 0; i < 2; ++i) {
                    uint64_t run = 0;
                    TRY(ReadRun(isBlack != (i == 1), &run, end));
                    if (*end == RowEnd::kDataEnded) return kOk;
                    if (*end != RowEnd::kDone || run > width_ - at) {
                        return isStrict ? kBadImageData : row.EndWhite(at + run, width_);
                    }
                    at += static_cast<uint32_t>(run);
                    TRY(row.Add(at));
                }
                a0 = at;
                break;
            }
            case kV0:
            case kVR1:
            case kVR2:
            case kVR3:
            case kVL1:
            case kVL2:
            case kVL3: {
                // a1 lies between a0 and the row end. Before a0 the code is a bad one, and the run being
                // coded stops at a0; past the end it is a run past it.
                constexpr int kShift[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
                const int64_t a1 = int64_t(b1) + kShift[mode];
                if (a1 < start || a1 > width_) {
                    const uint64_t reached = a1 < start ? start : static_cast<uint64_t>(a1);
                    return isStrict ? kBadImageData : row.EndWhite(reached, width_);
                }
                TRY(row.Add(static_cast<uint32_t>(a1)));
                a0 = a1;
                isBlack = !isBlack;
                break;
            }
            default: return kBadImageData;
        }
    }
    return kOk;
}

void FillBlack(uint8_t* row, uint32_t from, uint32_t to) {
    if (from >= to) return;
    const uint32_t first = from >> 3;
    const uint32_t last = to >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (from & 7));
    const uint8_t tail = static_cast<uint8_t>(~(0xFF >> (to & 7)));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::memset(row + first + 1, 0xFF, last - first - 1);
    if (to & 7) row[last] |= tail;
}

// Black is 1 in the destination; in a BlackIsZero file the coded colours mean the opposite.
void WriteRow(const Changes& changes, uint32_t width, bool inverts, uint8_t* out) {
    const size_t bytes = (width + 7) / 8;
    std::memset(out, 0, bytes);
    for (uint32_t i = 0; i < changes.count; i += 2) {
        FillBlack(out, std::min(changes.at[i], width),
                  i + 1 < changes.count ? std::min(changes.at[i + 1], width) : width);
    }
    if (!inverts) return;
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
    if (width % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
}

}  // namespace

Result TIFFDecodeFaxStrip(DecodeContext& context, const Strip& strip) {
    const DecodeOptions& options = context.format.options;
    const uint32_t mode = options.faxMode;
    const uint32_t width = strip.width;
    const bool inverts = context.format.photometric == kBlackIsZero;

    const uint32_t capacity = width + 4;
    HostArray<uint32_t> lines;
    TRY(lines.Allocate(2 * (size_t(capacity) + kSentinels)));
    Changes reference{lines.data(), 0, capacity};
    Changes current{lines.data() + capacity + kSentinels, 0, capacity};
    reference.Close(width);  // T.6 codes its first row against a white one
    bool hasReference = mode == kT6;

    StripInput input(context.source, strip);
    TRY(input.Start());
    BitFeed feed(input, options.reverseBits ? &kBitReversal : nullptr);
    FaxRowDecoder decoder(feed, width, mode);
    bool afterEndOfLine = false;

    for (uint32_t y = 0; y < strip.rows; ++y) {
        TRY(feed.Want(1));
        if (feed.Ready() == 0) return kBadImageData;
        RowEnd end = RowEnd::kDone;
        bool isTwoDimensional = mode == kT6;
        if (mode == kModifiedHuffman) {
            feed.AlignToByte();
        } else if (mode != kT6) {
            if (!afterEndOfLine) TRY(decoder.FindEndOfLine(&end));
            if (end == RowEnd::kEndOfLine) end = RowEnd::kDone;
            uint32_t tag = 1;
            if (end == RowEnd::kDone && mode == kT4TwoDimensional) TRY(decoder.ReadBit(&tag, &end));
            isTwoDimensional = tag == 0;
            if (isTwoDimensional && !hasReference) return kBadImageData;
        }
        current.count = 0;
        if (end == RowEnd::kDone) {
            TRY(isTwoDimensional ? decoder.DecodeTwoDimensional(reference, current, &end)
                                 : decoder.DecodeOneDimensional(current, &end));
        }
        if (end == RowEnd::kDataEnded || end == RowEnd::kEndOfBlock) {
            // What the data does not reach is white.
            for (uint32_t rest = y; rest < strip.rows; ++rest)
                WriteRow({}, width, inverts, strip.destination[rest]);
            return kOk;
        }
        afterEndOfLine = end == RowEnd::kEndOfLine;
        current.Close(width);
        WriteRow(current, width, inverts, strip.destination[y]);
        std::swap(reference, current);
        hasReference = true;
    }
    return kOk;
}

}  // namespace zv::tiff
