/*
 * Maps a host pixel format onto PNG's samples and converts rows accordingly. FindLayout picks an
 * entry of kLayouts, whose `convert` the writer runs on each row. For an interlaced pass that
 * skips columns, GatherPixels first brings the pass's pixels together, still in the host's format.
 */
#include "formats/png/rows.h"

#include <cstring>

#include "frame/pixel_convert.h"
#include "frame/pixel_rows.h"

namespace zv::png {
namespace {

void Copy(const uint8_t* pixels, uint8_t* samples, size_t bytes) {
    std::memcpy(samples, pixels, bytes);
}

void ToRGB(const uint8_t* pixels, uint8_t* samples, size_t bytes) {
    PackRGB(pixels, samples, bytes / 3);
}

void ToRGBA(const uint8_t* pixels, uint8_t* samples, size_t bytes) {
    PackRGBA(pixels, samples, bytes / 4);
}

// The host has the 16-bit alpha first, PNG last.
template <size_t PixelSize>
void MoveWideAlphaLast(const uint8_t* pixels, uint8_t* samples, size_t bytes) {
    for (size_t at = 0; at < bytes; at += PixelSize) {
        // The rotation starts at byte 2, just past the alpha, so A0 A1 G0 G1 becomes G0 G1 A0 A1.
        std::rotate_copy(pixels + at, pixels + at + 2, pixels + at + PixelSize, samples + at);
    }
}

// The host's greys of up to 8 bits have 0 for white and PNG's have 0 for black, hence the
// inversion; palette indices stay as they are.
constexpr Layout kLayouts[] = {
    {1, 1, 1, ColorType::kGrey, InvertBytes},
    {33, 1, 1, ColorType::kGrey, InvertBytes},
    {34, 2, 1, ColorType::kGrey, InvertBytes},
    {36, 4, 1, ColorType::kGrey, InvertBytes},
    {40, 8, 1, ColorType::kGrey, InvertBytes},
    {2, 2, 1, ColorType::kPalette, Copy},
    {4, 4, 1, ColorType::kPalette, Copy},
    {8, 8, 1, ColorType::kPalette, Copy},
    {24, 8, 3, ColorType::kRGB, ToRGB},
    {32, 8, 4, ColorType::kRGBA, ToRGBA},
    {kGrey16, 16, 1, ColorType::kGrey, Copy},
    {kAlphaGrey16, 16, 2, ColorType::kGreyAlpha, MoveWideAlphaLast<4>},
    {kRGB48, 16, 3, ColorType::kRGB, Copy},
    {kARGB64, 16, 4, ColorType::kRGBA, MoveWideAlphaLast<8>},
};

}  // namespace

const Layout* FindLayout(PixelFormat source) {
    const Layout* found = std::ranges::find(kLayouts, source, &Layout::source);
    return found != std::end(kLayouts) ? found : nullptr;
}

void GatherPixels(const uint8_t* row, size_t bits, size_t first, size_t step, size_t count,
                  uint8_t* gathered) {
    if (const size_t size = bits / 8; size != 0) {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(gathered + i * size, row + (first + i * step) * size, size);
        return;
    }
    // Clears the spare bits after the last sample too: 3 pixels of 2 bits leave 2 bits of their
    // byte that the loop does not reach.
    std::memset(gathered, 0, PackedRowBytes(count, bits));
    for (size_t i = 0; i < count; ++i) {
        SetPackedSample(gathered, i, bits, GetPackedSample(row, first + i * step, bits));
    }
}

}  // namespace zv::png
