/*
 * Builds output rows by fetching row pairs of the base image, interpolating luma and chroma up to
 * the target size, adding decoded residuals where the resolution has them, and passing the result
 * to ConvertRow. BaseRows supplies the pairs from a view, a full copy or a two-pair buffer.
 * ImageDecoder works on them in numbered scratch slots that its methods share, so a slot's number
 * is a contract between them. Open must succeed before Decode is called. Counters remember which
 * rows the slots hold and where the residual runs stand, so ascending rows reuse earlier work and
 * a jump causes a new seek.
 */
#include "photocd/decoders.h"

#include <cstring>

#include "frame/bytes/endian.h"
#include "photocd/color.h"

namespace zv::photocd {
namespace {

// The last slot takes the full row when Decode delivers a part of its columns, so no row maker may
// use it for its own work.
constexpr int kSlots = 20;
constexpr uint64_t k4BaseRowsOffset = 10240;  // after the section's row table and Huffman table
constexpr int k4BaseWidth = 1536;
constexpr int k4BaseHeight = 1024;
constexpr int k16BaseWidth = 3072;
constexpr int k16BaseHeight = 2048;

// n samples to 2n: each sample, then the mean with the next; the last sample twice.
void DoubleRow(const uint8_t* s, int n, uint8_t* out) {
    // Needs n of at least 1. For 10, 20, 31 the output is 10, 15, 20, 26, 31, 31, as Mean rounds
    // halves up.
    for (int i = 0; i + 1 < n; ++i) {
        out[2 * i] = s[i];
        out[2 * i + 1] = Mean(s[i], s[i + 1]);
    }
    out[2 * n - 2] = out[2 * n - 1] = s[n - 1];
}

// The row between rows a and b, at twice their width.
void MiddleRow(const uint8_t* a, const uint8_t* b, int n, uint8_t* out) {
    for (int i = 0; i + 1 < n; ++i) {
        out[2 * i] = Mean(a[i], b[i]);
        // The four neighbours are summed before one rounding; taking Mean of two Means could round
        // up twice and come out 1 higher.
        out[2 * i + 1] = static_cast<uint8_t>((a[i] + a[i + 1] + b[i] + b[i + 1] + 2) >> 2);
    }
    out[2 * n - 2] = out[2 * n - 1] = Mean(a[n - 1], b[n - 1]);
}

void AverageRows(const uint8_t* a, const uint8_t* b, int n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = Mean(a[i], b[i]);
}

// Phase 1, 2 or 3 quarters of the way from a to b.
void BlendRows(const uint8_t* a, const uint8_t* b, int n, int phase, uint8_t* out) {
    // Quarters are made by two rounded means, not by exact weights: from 0 to 100 phase 1 gives
    // 25, but from 0 to 1 it gives 1, since the middle is already rounded up.
    for (int i = 0; i < n; ++i) {
        const uint8_t middle = Mean(a[i], b[i]);
        out[i] = phase == 1 ? Mean(middle, a[i]) : phase == 2 ? middle : Mean(middle, b[i]);
    }
}

// The row `phase` quarters of the way from a to b, at four times their width, by bilinear weights; the last
// sample is only weighted vertically.
void UpsampleRow4x(const uint8_t* a, const uint8_t* b, int n, int phase, uint8_t* out) {
    // Vertical weights sum to 4 and horizontal ones to 4, hence the division by 16 with 8 added
    // for rounding. With phase 0 and neighbours 0 and 160, left is 0 and right 640, so h = 1 gives
    // 648 >> 4 = 40.
    const int down = 4 - phase;
    for (int i = 0; i < n; ++i) {
        const int next = i + 1 < n ? i + 1 : i;
        const int left = down * a[i] + phase * b[i];
        const int right = down * a[next] + phase * b[next];
        for (int h = 0; h < 4; ++h)
            out[4 * i + h] = static_cast<uint8_t>(((4 - h) * left + h * right + 8) >> 4);
    }
}

// The output may be the input row itself, as several callers use it. The sum lies between -128 and
// 382, inside the range that Clamp looks up directly.
void AddResidual(const uint8_t* a, const int8_t* residual, int n, const uint8_t* clamp, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = Clamp(clamp, a[i] + residual[i]);
}

}  // namespace

// The two larger resolutions have fixed sizes; there baseWidth still describes the smaller image
// that is read, not the output.
int Geometry::Width() const {
    switch (resolution) {
        case Resolution::k4Base: return k4BaseWidth;
        case Resolution::k16Base: return k16BaseWidth;
        default: return baseWidth * upFactor;
    }
}

int Geometry::Height() const {
    switch (resolution) {
        case Resolution::k4Base: return k4BaseHeight;
        case Resolution::k16Base: return k16BaseHeight;
        default: return baseHeight * upFactor;
    }
}

Result BaseRows::Open(PackData& data, const Geometry& geometry) {
    data_ = &data;
    offset_ = geometry.baseOffset;
    width_ = geometry.baseWidth;
    // An odd height is rounded up, so the last pair is stored with two luma rows even if the image
    // needs one of them.
    pairs_ = (geometry.baseHeight + 1) / 2;
    cached_ = -1;
    // A pair takes three widths: two luma rows and two chroma rows of half a width. A 768 x 512
    // base has 256 pairs of 2304 bytes, 589824 in all.
    const uint64_t size = uint64_t{3} * width_ * pairs_;
    // The width must be even for the chroma rows to be exactly half of it. The offset is compared
    // first because the unsigned subtraction after it would otherwise wrap.
    if (width_ < 2 || width_ % 2 != 0 || offset_ > data.Size() || size > data.Size() - offset_) {
        return kBadImageData;
    }
    if (data.InMemory()) return data.ViewAt(offset_, size, &all_);
    all_ = {};
    // Room for the wanted pair and the one after it, which interpolation toward the next pair
    // reads.
    return AllocateAnywhere(buffer_, size_t{6} * width_);
}

Result BaseRows::HoldAll() {
    const size_t size = size_t{3} * width_ * pairs_;
    HostArray<uint8_t> whole;
    // Failing to get the memory is not an error: Get then goes on with the two-pair buffer. A
    // failed read, in contrast, is returned.
    if (!all_.empty() || AllocateAnywhere(whole, size) != kOk) return kOk;
    // The data is read before buffer_ is replaced, so the two-pair buffer survives a read error.
    TRY(data_->ReadAt(offset_, whole.Span()));
    buffer_ = std::move(whole);
    // A non-empty all_ is what switches Get from the cache to plain indexing.
    all_ = buffer_.Span();
    return kOk;
}

Result BaseRows::Get(int pair, const uint8_t** rows) {
    const size_t step = size_t{3} * width_;
    if (!all_.empty()) {
        *rows = all_.data() + pair * step;
        return kOk;
    }
    // The last pair has no successor, so one pair is read and the second half of the buffer must
    // not be used.
    const size_t wanted = (pair + 1 < pairs_ ? 2 : 1) * step;
    if (cached_ == pair) {
        *rows = buffer_.data();
        return kOk;
    }
    // One step forward turns the second pair into the first, and just the new second one is read.
    // At the last pair nothing is read at all. Other moves, backward ones included, read afresh.
    if (cached_ >= 0 && cached_ + 1 == pair) {
        std::memmove(buffer_.data(), buffer_.data() + step, step);
        if (wanted > step)
            TRY(data_->ReadAt(offset_ + (pair + 1) * step, buffer_.Span().subspan(step, step)));
    } else {
        TRY(data_->ReadAt(offset_ + pair * step, buffer_.Span().first(wanted)));
    }
    cached_ = pair;
    *rows = buffer_.data();
    return kOk;
}

// Slots lie back to back, and the const method still hands out writable memory.
uint8_t* ImageDecoder::Scratch(int slot) const {
    return scratch_.data() + slot * slotBytes_;
}

Result ImageDecoder::Open(PackData& data, const ImagePlan& plan) {
    // Starts from a reset object, so no row counter or table of an earlier image survives. The
    // PackData is kept by pointer and must outlive the decoding.
    Close();
    plan_ = plan;
    const Geometry& geometry = plan.geometry;
    if (!OneOf(geometry.upFactor, 1, 2, 4)) return kBadParameter;
    // Enlargement happens in ConvertRow for base images; the 4Base and 16Base paths pass it a
    // factor of 1.
    if (geometry.resolution != Resolution::kBase && geometry.upFactor != 1) return kBadParameter;
    // Sized for a full output row at 4 bytes per pixel, the widest format. A 768 wide base at
    // factor 4 gives 3072 pixels and 12304 bytes a slot.
    slotBytes_ = 4 * size_t(std::max(geometry.Width(), geometry.baseWidth)) + 16;
    data_ = &data;
    Result result = AllocateAnywhere(scratch_, kSlots * slotBytes_);
    // The order matters: scratch, base buffer and residual runs get their minimum before
    // UseSpareMemory hands out the rest. Any failure closes the decoder, so IsOpen is false
    // afterwards.
    if (result == kOk) result = base_.Open(data, geometry);
    if (result == kOk && geometry.resolution != Resolution::kBase) result = OpenResidualSections();
    if (result == kOk) result = UseSpareMemory();
    if (result != kOk) Close();
    return result;
}

// Whatever memory is left after the least that decodes goes first to the base image, which is otherwise read
// again for the rows of every pair, and then to each residual run in turn: the whole run where it fits, else
// a block of a quarter of what is free.
Result ImageDecoder::UseSpareMemory() {
    TRY(base_.HoldAll());
    for (ResidualStream* stream : {&luma4Base_, &luma16Base_, &chroma16Base_}) {
        // The result of the second Grow is ignored on purpose of the return value: more memory
        // means fewer reads, and going without it does not fail the Open.
        if (stream->IsOpen() && !stream->Grow(stream->RunBytes())) stream->Grow(LargestFreeSpace() / 4);
    }
    return kOk;
}

Result ImageDecoder::OpenResidualSections() {
    const PackHeader& header = plan_.header;
    section4Base_ = kBaseSectionEnd;
    const uint64_t end4Base = uint64_t{header.sectors4Base} * kSectorBytes;
    // Section ends come from sector counts in the header, counted from the start of the pack. A
    // section that ends before its first row is refused here.
    if (end4Base <= section4Base_ + k4BaseRowsOffset) return kBadImageData;

    std::array<uint8_t, 4096> bytes;
    TRY(data_->ReadAt(section4Base_ + 6144, MutableBytes(bytes).first(512)));
    // 256 big-endian entries, one for four of the 1024 rows; Position4Base indexes them by row /
    // 4.
    for (size_t i = 0; i < table4Base_.size(); ++i)
        table4Base_[i] = Load<uint16_t>(&bytes[2 * i], std::endian::big);
    const uint64_t tableAt = section4Base_ + 8192;
    size_t used = 0;
    TRY(data_->ReadAt(tableAt,
                      MutableBytes(bytes).first(std::min<uint64_t>(kSectorBytes, data_->Size() - tableAt))));
    TRY(ReadHuffmanTable(Bytes(bytes).first(kSectorBytes), huffman4Base_, &used));
    TRY(luma4Base_.Open(*data_, section4Base_ + k4BaseRowsOffset, end4Base,
                        ResidualStream::RowLimit(huffman4Base_, k4BaseWidth)));
    // No row number equals -1, so the first row decoded is sought through the table.
    next4BaseRow_ = -1;
    // A 16Base image goes on, since its rows are built on 4Base rows and need both sections.
    if (plan_.geometry.resolution == Resolution::k4Base) return kOk;

    section16Base_ = end4Base;
    const uint64_t end16Base = uint64_t{header.sectors16Base} * kSectorBytes;
    if (end16Base <= section16Base_ + 24576) return kBadImageData;
    TRY(data_->ReadAt(section16Base_ + 20480, MutableBytes(bytes)));
    for (size_t i = 0; i < table16Base_.size(); ++i)
        table16Base_[i] = Load<uint16_t>(&bytes[2 * i], std::endian::big);
    const uint64_t tablesAt = section16Base_ + 24576;
    // At most 4096 bytes are parsed for the three tables, and none beyond the end of the section.
    const size_t tableBytes = std::min<uint64_t>(bytes.size(), end16Base - tablesAt);
    TRY(data_->ReadAt(tablesAt,
                      MutableBytes(bytes).first(std::min<uint64_t>(tableBytes, data_->Size() - tablesAt))));
    Bytes tables = Bytes(bytes).first(tableBytes);
    // The tables are stored one after another without an index, so their order is fixed and each
    // starts where `used` says the one before it ended.
    for (HuffmanTable* table : {&huffman16Base_, &huffmanC1_, &huffmanC2_}) {
        TRY(ReadHuffmanTable(tables, *table, &used));
        tables = tables.subspan(used);
    }
    // The first luma row follows the tables directly. If 3856 of 4096 bytes are left over, the
    // tables took 240 and the rows start 240 bytes after tablesAt.
    const uint64_t lumaStart = tablesAt + (tableBytes - tables.size());
    // Even entries of this table locate luma rows and odd ones chroma rows, so entry 1 is where
    // chroma begins.
    chromaStart_ = section16Base_ + uint64_t{table16Base_[1]} * kSectorBytes;
    // The chroma rows follow the luma rows without a gap, and may begin inside the sector of the last one:
    // the luma rows end within the chroma's first sector.
    const bool hasChroma = table16Base_[1] != 0 && chromaStart_ > lumaStart && chromaStart_ < end16Base;
    const uint64_t lumaEnd = hasChroma ? std::min(chromaStart_ + kSectorBytes, end16Base) : end16Base;
    TRY(luma16Base_.Open(*data_, lumaStart, lumaEnd, ResidualStream::RowLimit(huffman16Base_, k16BaseWidth)));
    if (hasChroma) {
        // C1 and C2 rows share one run, so its limit must suit the longer of the two.
        TRY(chroma16Base_.Open(*data_, chromaStart_, end16Base,
                               std::max(ResidualStream::RowLimit(huffmanC1_, k4BaseWidth),
                                        ResidualStream::RowLimit(huffmanC2_, k4BaseWidth))));
    } else {
        chromaStart_ = 0;
    }
    next16BaseRow_ = nextChromaRow_ = nextF_ = nextChroma4_ = -1;
    return kOk;
}

Result ImageDecoder::LoadBasePair(int pair) {
    // Besides saving the call, pair_ tells the row makers whether the chroma rows they derived
    // from the pair are still in their slots; they must compare it before calling this.
    if (pair == pair_) return kOk;
    TRY(base_.Get(pair, &pairRows_));
    pair_ = pair;
    isLastPair_ = pair + 1 >= base_.Pairs();
    return kOk;
}

Result ImageDecoder::Decode(PixelRows destination, int first, int end, int left, int right,
                            const ConversionTables& tables, const ProgressScope& progress) {
    const int width = plan_.geometry.Width();
    const int bytesPerPixel = plan_.pixelSize / 8;
    // Whole rows are written straight to the destination. For a partial width the full row is made
    // in the last slot and the wanted columns are copied.
    const bool isWhole = left == 0 && right == width;
    const int rowsPerReport =
        plan_.geometry.resolution == Resolution::kBase ? 2 * plan_.geometry.upFactor : 4;
    // Kept for Make4BaseLuma and MakeChroma4, which are not given the tables.
    clamp_ = tables.clamp;
    for (int row = first; row < end; ++row) {
        uint8_t* out = isWhole ? destination[row - first] : Scratch(kSlots - 1);
        TRY(MakeRow(row, out, tables));
        if (!isWhole)
            std::memcpy(destination[row - first], out + left * bytesPerPixel,
                        size_t(right - left) * bytesPerPixel);
        if (plan_.geometry.resolution != Resolution::k16Base && (row + 1) % rowsPerReport == 0) {
            TRY(progress.Report(row + 1 - first, end - first));
        }
    }
    return kOk;
}

Result ImageDecoder::MakeRow(int row, uint8_t* out, const ConversionTables& tables) {
    switch (plan_.geometry.resolution) {
        case Resolution::k4Base: return Make4BaseRow(row, out, tables);
        case Resolution::k16Base: return Make16BaseRow(row, out, tables);
        default: return MakeBaseRow(row, out, tables);
    }
}

// Rows 2k and 2k + 1 of the pair, and k of the chroma, at the scale of the converter; chroma is doubled,
// and the rows between are interpolated toward the next pair where there is one.
Result ImageDecoder::MakeBaseRow(int row, uint8_t* out, const ConversionTables& tables) {
    const int factor = plan_.geometry.upFactor;
    const int width = base_.Width();
    const int half = width / 2;
    const int pair = row / (2 * factor);
    const int phase = row % (2 * factor);
    const bool isGrey = plan_.pixelSize == 8;
    // Must be taken before LoadBasePair changes pair_. The doubled chroma is made once for a pair
    // and reused by its other rows.
    const bool wasLoaded = pair == pair_;
    TRY(LoadBasePair(pair));
    const size_t step = size_t{3} * width;
    const uint8_t* y0 = pairRows_;
    const uint8_t* y1 = pairRows_ + width;
    const uint8_t* y2 = isLastPair_ ? y1 : pairRows_ + step;

    // Slots 0-5: c0, cm and c1 of C1 and C2.
    if (!wasLoaded && !isGrey) {
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* chroma = pairRows_ + 2 * width + plane * half;
            DoubleRow(chroma, half, Scratch(plane));
            if (isLastPair_) {
                // Without a next pair there is nothing to interpolate toward, so the three chroma
                // rows are the same.
                std::memcpy(Scratch(2 + plane), Scratch(plane), width);
                std::memcpy(Scratch(4 + plane), Scratch(plane), width);
            } else {
                // The chroma row halfway to the next pair goes with the pair's second luma row.
                MiddleRow(chroma, chroma + step, half, Scratch(2 + plane));
                DoubleRow(chroma + step, half, Scratch(4 + plane));
            }
        }
    }
    const uint8_t* c0[2] = {Scratch(0), Scratch(1)};
    const uint8_t* cm[2] = {Scratch(2), Scratch(3)};
    const uint8_t* c1[2] = {Scratch(4), Scratch(5)};

    const uint8_t* y = nullptr;
    const uint8_t* c[2] = {};
    uint8_t* mixed[3] = {Scratch(6), Scratch(7), Scratch(8)};
    const auto take = [&](const uint8_t* luma, const uint8_t* const* chroma) {
        y = luma;
        c[0] = chroma[0];
        c[1] = chroma[1];
    };
    // Rows between (a, ca) and (b, cb), `quarter` quarters of the way; at factor 2 only the middle.
    const auto between = [&](const uint8_t* a, const uint8_t* const* ca, const uint8_t* b,
                             const uint8_t* const* cb, int quarter) {
        BlendRows(a, b, width, quarter, mixed[0]);
        if (!isGrey) {
            BlendRows(ca[0], cb[0], width, quarter, mixed[1]);
            BlendRows(ca[1], cb[1], width, quarter, mixed[2]);
        }
        y = mixed[0];
        c[0] = mixed[1];
        c[1] = mixed[2];
    };
    const int rowsPerLine = factor;  // output rows from one luma row to the next
    const int line = phase / rowsPerLine;
    const int quarter = (phase % rowsPerLine) * (4 / factor);
    const uint8_t* fromLuma = line == 0 ? y0 : y1;
    const uint8_t* const* fromChroma = line == 0 ? c0 : cm;
    const uint8_t* toLuma = line == 0 ? y1 : y2;
    const uint8_t* const* toChroma = line == 0 ? cm : c1;
    // At the bottom of the image, the rows after the last luma row repeat it.
    if (quarter == 0 || (line == 1 && isLastPair_)) {
        take(fromLuma, fromChroma);
    } else {
        between(fromLuma, fromChroma, toLuma, toChroma, quarter);
    }
    // Rows are still at base width here; ConvertRow does the horizontal enlargement.
    return ConvertRow(out, plan_.pixelSize, factor, width, y, c[0], c[1], tables);
}

Result ImageDecoder::Position4Base(int row) {
    // Row 0 uses the fixed start of the rows instead of its table entry. Row 6 goes through entry
    // 1, shared by rows 4 to 7, which is why the caller adds kSearch after a seek.
    const uint64_t sector = row == 0 ? k4BaseRowsOffset / kSectorBytes : table4Base_[row / 4];
    TRY(luma4Base_.SeekTo(section4Base_ + sector * kSectorBytes));
    next4BaseRow_ = row;
    return kOk;
}

Result ImageDecoder::Decode4BaseResidual(int row, int8_t* out) {
    unsigned flags = 0;
    // Consecutive rows read on in the run without a seek.
    if (row != next4BaseRow_) {
        TRY(Position4Base(row));
        flags = kSearch;
    }
    TRY(luma4Base_.DecodeRow(huffman4Base_, out, k4BaseWidth, static_cast<uint16_t>(row), flags));
    next4BaseRow_ = row + 1;
    return kOk;
}

// 4Base rows 4j to 4j + 3 from base pair j: luma doubled and interpolated toward the next base row, chroma
// four times as large in both directions.
Result ImageDecoder::Make4BaseRow(int row, uint8_t* out, const ConversionTables& tables) {
    const int width = 768;
    const int pair = row / 4;
    const int phase = row % 4;
    const bool isGrey = plan_.pixelSize == 8;
    const bool wasLoaded = pair == pair_;
    TRY(LoadBasePair(pair));
    const size_t step = size_t{3} * width;

    // Slots 0-3 and 4-7: the pair's four chroma rows of C1 and of C2.
    if (!wasLoaded && !isGrey) {
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* chroma = pairRows_ + 2 * width + plane * width / 2;
            for (int quarter = 0; quarter < 4; ++quarter) {
                uint8_t* rowOut = Scratch(4 * plane + quarter);
                // The last pair is doubled twice horizontally, so its four chroma rows are equal.
                if (isLastPair_) {
                    uint8_t* doubled = Scratch(10);
                    DoubleRow(chroma, width / 2, doubled);
                    DoubleRow(doubled, width, rowOut);
                } else {
                    UpsampleRow4x(chroma, chroma + step, width / 2, quarter, rowOut);
                }
                // The last 8 samples are overwritten with the one before them, at index 1527.
                std::memset(rowOut + k4BaseWidth - 8, rowOut[k4BaseWidth - 9], 8);
            }
        }
    }
    const uint8_t* a = pairRows_ + (phase < 2 ? 0 : width);
    // Phase 3 interpolates toward the next pair's first luma row. In the last pair b equals a, and
    // MiddleRow then yields the same as DoubleRow.
    const uint8_t* b = phase < 2 ? a + width : isLastPair_ ? a : pairRows_ + step;
    uint8_t* luma = Scratch(8);
    if (phase % 2 == 0) {
        DoubleRow(a, width, luma);
    } else {
        MiddleRow(a, b, width, luma);
    }
    // Samples 1534 and 1535 repeat sample 1533, the mean of the last two base samples. This comes
    // before the residuals are added.
    luma[k4BaseWidth - 2] = luma[k4BaseWidth - 1] = luma[k4BaseWidth - 3];
    auto* residual = reinterpret_cast<int8_t*>(Scratch(9));
    TRY(Decode4BaseResidual(row, residual));
    AddResidual(luma, residual, k4BaseWidth, tables.clamp, luma);
    return ConvertRow(out, plan_.pixelSize, 1, k4BaseWidth, luma, Scratch(phase), Scratch(4 + phase), tables);
}

// The 4Base luma row F of a 16Base decode: the base rows doubled, D, plus the 4Base residuals; an odd row
// takes the mean of the row above, worked back from F and its residual, and the row below.
Result ImageDecoder::Make4BaseLuma(int row, uint8_t* out) {
    const int width = 768;
    const uint8_t* clamp = clamp_;
    // The last odd 16Base row, 2047, asks for 4Base row 1024, one past the end. It is answered
    // with base row 511 doubled, without residuals.
    const int line = std::min(row / 2, 511);
    TRY(LoadBasePair(line / 2));
    const uint8_t* luma = pairRows_ + (line % 2) * width;
    uint8_t* doubled = Scratch(8);
    DoubleRow(luma, width, doubled);
    if (row >= k4BaseHeight) {
        std::memcpy(out, doubled, k4BaseWidth);
        return kOk;
    }
    auto* residual = reinterpret_cast<int8_t*>(Scratch(3));
    TRY(Decode4BaseResidual(row, residual));
    if (row % 2 == 0) {
        AddResidual(doubled, residual, k4BaseWidth, clamp, out);
        // Kept for the odd row that follows. Rows must therefore be made from an even one on, with
        // row r written to slot r % 2.
        std::memcpy(Scratch(2), residual, k4BaseWidth);
        return kOk;
    }
    // D of the row above, from F and its residual.
    const uint8_t* above = Scratch((row - 1) % 2);
    const auto* aboveResidual = reinterpret_cast<const int8_t*>(Scratch(2));
    uint8_t* below = Scratch(9);
    if (row / 2 + 1 <= 511) {
        const int next = row / 2 + 1;
        // This may replace the rows behind pairRows_, so the current luma row had to be doubled
        // into its slot first.
        TRY(LoadBasePair(next / 2));
        DoubleRow(pairRows_ + (next % 2) * width, width, below);
    } else {
        std::memcpy(below, doubled, k4BaseWidth);
    }
    for (int i = 0; i < k4BaseWidth; ++i) {
        // With F 120 and residual 20, back is 100; a row below of 110 gives the mean 105, and
        // residual -5 makes 100. Where F was clamped, back differs from the doubled row: 250 + 20
        // is stored as 255 and gives 235. Using `doubled` instead would change the output.
        const uint8_t back = Clamp(clamp, above[i] - aboveResidual[i]);
        out[i] = Clamp(clamp, Mean(back, below[i]) + residual[i]);
    }
    return kOk;
}

Result ImageDecoder::MakeChroma4(int row, uint8_t* c1, uint8_t* c2) {
    const int width = 768;
    const uint8_t* clamp = clamp_;
    const int pair = std::min(row / 4, 255);
    // Row 1024 takes the last pair's chroma unblended, and returns below before any residual is
    // read.
    const int quarter = row >= k4BaseHeight ? 0 : row % 4;
    TRY(LoadBasePair(pair));
    const size_t step = size_t{3} * width;
    uint8_t* planes[2] = {c1, c2};
    for (int plane = 0; plane < 2; ++plane) {
        const uint8_t* chroma = pairRows_ + 2 * width + plane * width / 2;
        const uint8_t* next = isLastPair_ ? chroma : chroma + step;
        if (row >= k4BaseHeight) next = chroma;
        UpsampleRow4x(chroma, next, width / 2, quarter, planes[plane]);
    }
    if (row >= k4BaseHeight || !chromaStart_) return kOk;

    unsigned flags = kHeaderWithPlane;
    if (row != nextChromaRow_) {
        // Chroma row 3 is looked up in entry 7 and carries the number 6 in the run, that of the
        // matching 16Base luma row.
        TRY(chroma16Base_.SeekTo(section16Base_ + uint64_t{table16Base_[2 * row + 1]} * kSectorBytes));
        flags |= kSearch;
    }
    auto* residual = reinterpret_cast<int8_t*>(Scratch(17));
    TRY(chroma16Base_.DecodeRow(huffmanC1_, residual, k4BaseWidth, static_cast<uint16_t>(2 * row),
                                flags | kAcceptPlane2));
    AddResidual(c1, residual, k4BaseWidth, clamp, c1);
    // The C2 row follows the C1 row of the same number in the run, so no search is needed. Both
    // are decoded before nextChromaRow_ moves on.
    TRY(chroma16Base_.DecodeRow(huffmanC2_, residual, k4BaseWidth, static_cast<uint16_t>(2 * row),
                                kHeaderWithPlane | kAcceptPlane3));
    AddResidual(c2, residual, k4BaseWidth, clamp, c2);
    nextChromaRow_ = row + 1;
    return kOk;
}

// 16Base row r from the 4Base rows q = r / 2 and q + 1 (luma F and chroma), doubled in both directions, plus
// its own luma residuals.
Result ImageDecoder::Make16BaseRow(int row, uint8_t* out, const ConversionTables& tables) {
    const int q = row / 2;
    const bool isOdd = row % 2 != 0;
    const bool isGrey = plan_.pixelSize == 8;

    // The 4Base luma rows go on from an even row, whose residual the odd one after it needs.
    if (nextF_ < 0 || q < nextF_ - 2 || q > nextF_) nextF_ = q & ~1;
    // An even row needs 4Base row q, an odd one also q + 1: row 5 uses rows 2 and 3. Parity slots
    // make a new row replace the one two before it.
    while (nextF_ <= q + (isOdd ? 1 : 0)) {
        TRY(Make4BaseLuma(nextF_, Scratch(nextF_ % 2)));
        ++nextF_;
    }
    if (!isGrey) {
        // Unlike luma, a chroma row does not depend on the one above it, so a restart may begin at
        // an odd q.
        if (nextChroma4_ < 0 || q < nextChroma4_ - 2 || q > nextChroma4_) nextChroma4_ = q;
        while (nextChroma4_ <= q + (isOdd ? 1 : 0)) {
            TRY(MakeChroma4(nextChroma4_, Scratch(4 + nextChroma4_ % 2), Scratch(6 + nextChroma4_ % 2)));
            ++nextChroma4_;
        }
    }
    uint8_t* luma = Scratch(10);
    uint8_t* chroma[2] = {Scratch(11), Scratch(12)};
    if (isOdd) {
        // Rows are averaged vertically here and doubled horizontally below, with a rounding at
        // both steps; swapping them could change pixels.
        AverageRows(Scratch(q % 2), Scratch((q + 1) % 2), k4BaseWidth, luma);
        if (!isGrey) {
            AverageRows(Scratch(4 + q % 2), Scratch(4 + (q + 1) % 2), k4BaseWidth, chroma[0]);
            AverageRows(Scratch(6 + q % 2), Scratch(6 + (q + 1) % 2), k4BaseWidth, chroma[1]);
        }
    } else {
        std::memcpy(luma, Scratch(q % 2), k4BaseWidth);
        if (!isGrey) {
            std::memcpy(chroma[0], Scratch(4 + q % 2), k4BaseWidth);
            std::memcpy(chroma[1], Scratch(6 + q % 2), k4BaseWidth);
        }
    }

    unsigned flags = kHeaderWithPlane;
    if (row != next16BaseRow_) {
        // Rows 2q and 2q + 1 share the even entry 2q, so an odd row may need the search to reach
        // it.
        TRY(luma16Base_.SeekTo(section16Base_ + uint64_t{table16Base_[row & ~1]} * kSectorBytes));
        flags |= kSearch;
    }
    auto* residual = reinterpret_cast<int8_t*>(Scratch(16));
    TRY(luma16Base_.DecodeRow(huffman16Base_, residual, k16BaseWidth, static_cast<uint16_t>(row), flags));
    next16BaseRow_ = row + 1;

    uint8_t* luma16 = Scratch(13);
    DoubleRow(luma, k4BaseWidth, luma16);
    AddResidual(luma16, residual, k16BaseWidth, tables.clamp, luma16);
    if (!isGrey) {
        // Chroma gets no residuals at this size, just the doubling. For grey these slots stay
        // unfilled, and ConvertRow does not read them.
        DoubleRow(chroma[0], k4BaseWidth, Scratch(14));
        DoubleRow(chroma[1], k4BaseWidth, Scratch(15));
    }
    return ConvertRow(out, plan_.pixelSize, 1, k16BaseWidth, luma16, Scratch(14), Scratch(15), tables);
}

}  // namespace zv::photocd
