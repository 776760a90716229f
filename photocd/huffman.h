// The Huffman-coded residual rows of the 4Base and 16Base sections. A row is a 24-bit sync 0xFFFFFE, a 16-bit
// header with the row's number, and one code for each sample, most significant bit first; the rows of a run
// follow one another without padding.
#pragma once

#include "photocd/pack.h"

namespace zv::photocd {

struct HuffmanTable {
    HostArray<uint16_t> lookUp;  // for every index of maxLength bits: length << 8 | value; 0 where none fits
    int maxLength = 0;
};

// Reads a table as stored: a count less one, then for each code its length less one, the code left-aligned in
// 16 bits and the residual. `used` gets the table's size.
Result ReadHuffmanTable(Bytes bytes, HuffmanTable& table, size_t* used);

enum RowFlags : unsigned {
    kHeaderWithPlane = 1,
    kSearch = 4,  // for the row's sync and number, from here on
    kAcceptPlane2 = 16,
    kAcceptPlane3 = 32,
};

// A run of residual rows: all in memory, or read through a block that is refilled as the rows are decoded,
// which may be large enough to hold the whole run.
class ResidualStream {
public:
    // The most bytes that a row of that many samples can take, with the search for it.
    static size_t RowLimit(const HuffmanTable& table, int samples);

    // The rows lie in [start, end) of the data, and none takes more than `rowLimit` bytes. Through the
    // loading procedure the stream takes the smallest block it can decode with, and reads nothing yet.
    Result Open(PackData& data, uint64_t start, uint64_t end, size_t rowLimit);
    bool IsOpen() const { return data_ != nullptr; }
    void Close() { *this = {}; }

    uint64_t RunBytes() const { return end_ - start_; }
    // Takes a block of that many bytes, at most the run, where there is room for it, and keeps what it has
    // read; answers whether the block is now at least that large.
    bool Grow(size_t bytes);

    // Goes on from that byte of the data.
    Result SeekTo(uint64_t position);

    // Decodes the next row, which must carry that number when it is searched for; kBadImageData when the
    // row is not there or not whole.
    Result DecodeRow(const HuffmanTable& table, int8_t* out, int samples, uint16_t expectedRow,
                     unsigned flags);

private:
    Result Refill(size_t wanted);

    PackData* data_ = nullptr;
    size_t rowLimit_ = 0;
    uint64_t start_ = 0;
    uint64_t end_ = 0;
    HostArray<uint8_t> block_;
    Bytes window_;  // of the data, from windowStart_
    uint64_t windowStart_ = 0;
    size_t offset_ = 0;  // in the window
    int bit_ = 0;        // bits of the byte at offset_ already read
};

}  // namespace zv::photocd
