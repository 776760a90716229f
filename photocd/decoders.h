// Reconstructs the rows of one image: a base image (Base/16, Base/4, Base or raw data, enlarged by 1, 2 or
// 4), 4Base from the Base image and its residuals, or 16Base from the Base image, the 4Base residuals and its
// own luma and chroma residuals. Rows are made in image order, band after band; a band may start anywhere,
// and the residual runs are then looked up again through the pack's row tables.
#pragma once

#include "frame/codec_support.h"
#include "photocd/huffman.h"
#include "photocd/tables.h"

namespace zv::photocd {

enum class Resolution { kBase, k4Base, k16Base };

struct Geometry {
    Resolution resolution = Resolution::kBase;
    int baseWidth = 0;  // of the base image read
    int baseHeight = 0;
    uint64_t baseOffset = 0;
    int upFactor = 1;  // of a base image, done by the converters
    int Width() const;
    int Height() const;
};

// The base image's row pairs: two luma rows, then the C1 and the C2 row of the pair at half the width.
class BaseRows {
public:
    // Through the loading procedure only two pairs are held, which are read again from the pack as needed.
    Result Open(PackData& data, const Geometry& geometry);
    // Reads every pair into a buffer of its own where there is room for one.
    Result HoldAll();
    // The pair and, unless it is the last, the one after it, good until the next call.
    Result Get(int pair, const uint8_t** rows);
    int Pairs() const { return pairs_; }
    int Width() const { return width_; }

private:
    PackData* data_ = nullptr;
    HostArray<uint8_t> buffer_;
    Bytes all_;  // every pair, when it is at hand
    uint64_t offset_ = 0;
    int width_ = 0;
    int pairs_ = 0;
    int cached_ = -1;  // the first pair in the buffer when they are read again from the pack
};

struct ImagePlan {
    Geometry geometry;
    PackHeader header;
    int pixelSize = 32;
};

class ImageDecoder {
public:
    // At the first band: finds the sections and tables that the resolution needs, and takes all the memory
    // that the decoding will use. Through the loading procedure it first takes the least that every part
    // can decode with, and only then gives what is left to fewer and larger reads.
    Result Open(PackData& data, const ImagePlan& plan);
    void Close() { *this = {}; }
    bool IsOpen() const { return data_ != nullptr; }

    // Output rows [first, end), columns [left, right) of each, into `destination` from its first row and
    // column.
    Result Decode(PixelRows destination, int first, int end, int left, int right,
                  const ConversionTables& tables, const ProgressScope& progress);

private:
    Result OpenResidualSections();
    Result UseSpareMemory();
    Result MakeRow(int row, uint8_t* out, const ConversionTables& tables);
    Result MakeBaseRow(int row, uint8_t* out, const ConversionTables& tables);
    Result Make4BaseRow(int row, uint8_t* out, const ConversionTables& tables);
    Result Make16BaseRow(int row, uint8_t* out, const ConversionTables& tables);
    Result LoadBasePair(int pair);
    Result Position4Base(int row);
    Result Decode4BaseResidual(int row, int8_t* out);
    Result Make4BaseLuma(int row, uint8_t* out);
    Result MakeChroma4(int row, uint8_t* c1, uint8_t* c2);
    uint8_t* Scratch(int slot) const;

    PackData* data_ = nullptr;
    ImagePlan plan_;
    const uint8_t* clamp_ = nullptr;
    BaseRows base_;
    HostArray<uint8_t> scratch_;
    size_t slotBytes_ = 0;

    // The pair whose rows are at hand, and those made of it.
    int pair_ = -1;
    const uint8_t* pairRows_ = nullptr;
    bool isLastPair_ = false;

    // Residual runs, the row tables and their Huffman tables.
    std::array<uint16_t, 256> table4Base_{};
    std::array<uint16_t, 2048> table16Base_{};
    uint64_t section4Base_ = 0;
    uint64_t section16Base_ = 0;
    uint64_t chromaStart_ = 0;  // 0 when the pack has no chroma residuals
    HuffmanTable huffman4Base_, huffman16Base_, huffmanC1_, huffmanC2_;
    ResidualStream luma4Base_, luma16Base_, chroma16Base_;
    int next4BaseRow_ = -1;  // that the 4Base run is at, or -1 when it must be looked up
    int next16BaseRow_ = -1;
    int nextChromaRow_ = -1;

    // 16Base: the 4Base luma rows F made so far (two, by parity), the residual of the last even one, and
    // the 4Base chroma rows (two, by parity).
    int nextF_ = -1;
    int nextChroma4_ = -1;
};

}  // namespace zv::photocd
