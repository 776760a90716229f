// The layer over the codec kit: encode an image with these parameters, decode this tile or this region at
// this level. Only kit.cpp sees the kit itself.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "frame/host/result.h"
#include "jpeg2000/adapters.h"

namespace zv::jp2 {

// Hands the encoder the samples of one row of the image, from column `x` on: `count` 8-bit samples for each
// component, into `components[c]`.
class SampleRows {
public:
    virtual ~SampleRows() = default;
    virtual void ReadRow(int y, int x, int count, std::span<uint8_t* const> components) = 0;
};

enum class ColourSpace { kGrey, kSRGB };

struct EncodeParameters {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 RGB, 4 RGB and opacity
    int tileWidth = 0;   // 0: one tile
    int tileHeight = 0;
    bool reversible = false;
    bool colourTransform = false;
    // The size that each quality layer brings the code-stream to, in bytes; 0 leaves a layer unlimited.
    std::vector<uint64_t> layerBytes;
};

// Writes a whole JP2 file into the target. A failure of the kit is kCodecFailed.
Result EncodeJP2(const EncodeParameters& parameters, SampleRows& rows, kdm_simple_mem_target& target);

// The samples of one component of a decoded tile or region, on the canvas of the level that was decoded:
// `x` and `y` count from the image's top left there.
struct Plane {
    const int32_t* samples = nullptr;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int dx = 1;  // sub-sampling on the full canvas
    int dy = 1;
    int precision = 8;
    bool isSigned = false;
    bool isOpacity =
        false;  // plain or premultiplied, by the channel definitions; not one of unspecified type
};

enum class DecodedColour { kUnknown, kSRGB, kGrey, kSYCC, kEYCC, kCMYK };

struct Decoded {
    std::vector<Plane> planes;
    DecodedColour colour = DecodedColour::kUnknown;
};

struct CanvasSize {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int components = 0;
};

// A code-stream opened on a source, its header read. Planes stay valid until the next decode.
class Codestream {
public:
    ~Codestream();

    // A raw code-stream, decoded tile by tile.
    static Result OpenRaw(compressed_source& source, std::unique_ptr<Codestream>* out);
    // A JP2 file, decoded by regions, with its palette and channel definitions applied.
    static Result OpenFile(compressed_source& source, std::unique_ptr<Codestream>* out);

    CanvasSize Canvas() const;

    // Before the first decode: that many resolution levels fewer.
    Result SetDiscardedLevels(int levels);
    // A failure of the kit is kBadImageData.
    Result DecodeTile(int index, Decoded* out);
    // On the full canvas, at full resolution. One region per code-stream.
    Result DecodeRegion(int x0, int y0, int x1, int y1, Decoded* out);

private:
    struct Kit;
    explicit Codestream(std::unique_ptr<Kit> kit);
    static Result Open(compressed_source& source, bool isFile, std::unique_ptr<Codestream>* out);
    void Describe(Decoded* out) const;

    std::unique_ptr<Kit> kit_;
};

}  // namespace zv::jp2
