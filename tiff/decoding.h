// What the decoder core hands its strip decoders: the layout of a row, and one strip or tile at a time.
#pragma once

#include "frame/bytes/data_source.h"
#include "frame/pixel_rows.h"
#include "tiff/codec.h"

namespace zv::tiff {

// How the samples of one file row become destination pixels.
enum PixelPath : uint32_t {
    kPath1 = 1,  // one sample of that many bits: grey or a palette index
    kPath2 = 2,
    kPath4 = 4,
    kPath8 = 8,
    kPathRGB4 = 12,
    kPathRGBA4 = 16,
    kPathRGB = 24,
    kPathFour = 32,  // RGB with alpha, or CMYK
    kPathGrey16 = kGrey16,
    kPathGreyAlpha16 = kAlphaGrey16,
    kPathRGB16 = kRGB48,
    kPathRGBA16 = kARGB64,
    kPathGrey12 = 12121212,
};

// Photometric interpretations of TIFF 6.0, and the decoder's own for a palette with alpha.
enum Photometric : uint32_t {
    kWhiteIsZero = 0,
    kBlackIsZero = 1,
    kRGBPhotometric = 2,
    kPalette = 3,
    kTransparencyMask = 4,
    kSeparated = 5,
    kYCbCr = 6,
    kPaletteWithAlpha = 30303,
};

// Decoder flags.
inline constexpr uint32_t kHorizontalPredictor = 1;
inline constexpr uint32_t kSixteenBitDestination = 2;

// One step of unpacking grey with alpha: the pixel, as A R G B, becomes
// (pixel & keepMask) | ((sample * multiplier) ^ xorValue).
struct UnpackStep {
    uint32_t bits = 0;
    uint32_t multiplier = 0;
    uint32_t xorValue = 0;
    uint32_t keepMask = 0;
    uint32_t advance = 0;  // non-zero: the step completes a pixel
};

struct DecodeOptions {
    Fixed lumaRed = 0;
    Fixed lumaGreen = 0;
    Fixed lumaBlue = 0;
    Fixed crToRed = 0;
    Fixed cbToBlue = 0;
    Fixed redToGreen = 0;
    Fixed blueToGreen = 0;
    uint32_t subsamplingH = 2;
    uint32_t subsamplingV = 2;
    uint32_t positioning = 1;
    uint32_t reverseBits = 0;
    uint32_t faxMode = 0;
};

enum FaxMode : uint32_t { kModifiedHuffman = 0, kT4TwoDimensional = 1, kT4OneDimensional = 2, kT6 = 3 };

struct RowFormat {
    std::endian order = std::endian::big;
    uint32_t photometric = 0;
    PixelPath path = kPath8;
    uint32_t flags = 0;
    std::span<const UnpackStep> steps;  // grey with alpha of 1 to 8 bits, which has no path
    uint32_t skippedSamples = 0;        // of each pixel after those that the path draws
    uint32_t planeStride = 0;           // separate planes: destination bytes per pixel, and this plane's byte
    uint32_t planeByte = 0;
    const std::array<uint32_t, 256>* palette = nullptr;  // RGB of each index, for a palette with alpha
    // The colours come premultiplied by the alpha (TIFF 6.0, section 18: associated alpha) and are made
    // straight; for separate planes, by the last plane, which finds the others in the destination.
    bool straightens = false;
    DecodeOptions options;

    bool IsPlanar() const { return planeStride != 0; }
    bool IsYCbCr() const { return photometric == kYCbCr; }
    bool WritesSixteenBits() const { return flags & kSixteenBitDestination; }
    // What one sample of the horizontal predictor is.
    uint32_t SampleBits() const;
    // The samples of a pixel that the path draws; the file has skippedSamples more.
    uint32_t SamplesPerPixel() const;
};

// Bytes of one row of the file, and of the destination at least.
size_t FileRowBytes(const RowFormat& format, uint32_t width);
size_t DestinationRowBytes(const RowFormat& format, uint32_t width);
// Bits of one destination pixel.
int DestinationPixelSize(const RowFormat& format);

void UndoPredictor(const RowFormat& format, uint32_t width, uint8_t* row);
// A file row without the samples that are not drawn, as ConvertRow takes it; `out` may be `in`.
void DropSkippedSamples(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out);
// A row of FileRowBytes into a row of DestinationRowBytes; not for YCbCr, whose blocks span rows.
void ConvertRow(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out);
// One row of YCbCr blocks into `rows` destination rows.
void ConvertYCbCrRow(const RowFormat& format, uint32_t width, const uint8_t* in, PixelRows out,
                     uint32_t rows);

// One strip or tile.
struct Strip {
    uint64_t offset = 0;
    uint64_t byteCount = 0;
    uint32_t width = 0;
    uint32_t rows = 0;
    PixelRows destination;
};

struct DecodeContext {
    TIFFCodecInstance& self;
    DataSource& source;
    const RowFormat& format;
    HostArray<uint8_t>& buffer;  // the decoders' own, kept from strip to strip
};

using StripDecoder = Result (*)(DecodeContext& context, const Strip& strip);

Result TIFFDecodeUncompressedStrip(DecodeContext& context, const Strip& strip);
Result TIFFDecodePackBitsStrip(DecodeContext& context, const Strip& strip);
Result TIFFDecodeLZWStrip(DecodeContext& context, const Strip& strip);
Result TIFFDecodeFaxStrip(DecodeContext& context, const Strip& strip);

// The bytes of a strip as they come: from memory, or a load at a time.
class StripInput {
public:
    StripInput(DataSource& source, const Strip& strip)
        : source_(source),
          end_(std::min(strip.offset + strip.byteCount, source.Size())),
          start_(strip.offset) {}

    Result Start() { return source_.SeekTo(start_); }
    uint64_t Left() const { return end_ > source_.Position() ? end_ - source_.Position() : 0; }

    // What is at hand of the strip: at least `wanted` bytes where the strip has them; empty at its end.
    Result Peek(size_t wanted, Bytes* out) {
        const uint64_t left = Left();
        if (left == 0) {
            *out = {};
            return kOk;
        }
        TRY(source_.Peek(static_cast<size_t>(std::min<uint64_t>({wanted, left, kMaxLoadBytes})), out));
        *out = out->first(static_cast<size_t>(std::min<uint64_t>(out->size(), left)));
        return kOk;
    }
    Result Consume(size_t count) { return source_.Skip(count); }

private:
    DataSource& source_;
    uint64_t end_;
    uint64_t start_;
};

}  // namespace zv::tiff
