/*
 * Spreads the colour error of each pixel over the pixels to its right and below. Prepare sizes a
 * buffer of two rows, StartRow moves it along with the rows, and Diffuse adds what is owed, asks
 * the writer for the colour it can show and records the difference.
 */
#include "host/drawing/dither.h"

#include "host/drawing/color_table.h"

namespace zv::host {
namespace {

uint8_t Clamped(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// What a share of sixteenths comes to, rounded to the nearest.
int Owed(int32_t sixteenths) {
    // Adding 8 before the shift rounds: 7 gives 0, 8 gives 1 and -24 gives -1.
    return (sixteenths + 8) >> 4;
}

}  // namespace

bool Dithers(const PixMap& map, GraphicsMode mode) {
    return mode == GraphicsMode::kCopy && ColorTableOf(map) != nullptr;
}

Ditherer::Ditherer(const PixMap& map, RowWriter& writer) : map_(map), writer_(writer) {}

Result Ditherer::Prepare() {
    channels_ = writer_.ShowsGreys() ? 1 : 3;
    // The spare column at each end lets Diffuse write to both neighbours of an edge pixel without
    // a check.
    return owed_.AllocateZeroed(2 * (size_t(map_.frameRect.Width()) + 2) * channels_);
}

void Ditherer::StartRow(int y) {
    const size_t half = owed_.size() / 2;
    // On the next row, the lower half becomes the current one. A further piece of the same row
    // keeps both halves.
    if (hasRow_ && y == row_ + 1) {
        std::copy_n(owed_.begin() + half, half, owed_.begin());
        std::fill_n(owed_.begin() + half, half, 0);
    } else if (!hasRow_ || y != row_) {
        std::ranges::fill(owed_.Span(), 0);
    }
    row_ = y;
    hasRow_ = true;
}

void Ditherer::Diffuse(int x, int y, std::span<ARGB> pixels) {
    StartRow(y);
    const size_t stride = owed_.size() / 2;
    int32_t* owed = owed_.data() + (size_t(x - map_.frameRect.left) + 1) * channels_;
    for (ARGB& pixel : pixels) {
        int32_t* below = owed + stride;
        std::array<int, 3> missed{};
        if (channels_ == 1) {
            const uint8_t wanted = Clamped(Luma(pixel) + Owed(owed[0]));
            pixel = writer_.Shown({255, wanted, wanted, wanted});
            missed[0] = wanted - pixel.red;
        } else {
            const ARGB wanted{255, Clamped(pixel.red + Owed(owed[0])), Clamped(pixel.green + Owed(owed[1])),
                              Clamped(pixel.blue + Owed(owed[2]))};
            pixel = writer_.Shown(wanted);
            missed = {wanted.red - pixel.red, wanted.green - pixel.green, wanted.blue - pixel.blue};
        }
        // The weights add up to 16, so the whole error is handed on.
        for (int c = 0; c < channels_; ++c) {
            owed[c + channels_] += 7 * missed[c];
            below[c - channels_] += 3 * missed[c];
            below[c] += 5 * missed[c];
            below[c + channels_] += missed[c];
        }
        owed += channels_;
    }
}

}  // namespace zv::host
