// Pixels made of one row of each decoded channel plane.
#pragma once

#include <span>

#include "frame/host/types.h"

namespace zv::photoshop {

// Samples of one or two bytes, big-endian; a merger that writes 8-bit components takes their first byte.
struct PlaneRows {
    std::array<const uint8_t*, 4> planes{};
    size_t sampleBytes = 1;
};

// Writes `width` pixels; the blending ones read what the destination holds.
using ChannelMerger = void (*)(const PlaneRows& rows, uint8_t* destination, size_t width);

// 8-bit components.
void PhotoshopCopyGrey(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMergeRGB(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMergeARGB(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMergeStraightAlpha(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMergeWhiteAlpha(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMergeBlackAlpha(const PlaneRows& rows, uint8_t* destination, size_t width);
// Photoshop stores 255 for no ink.
void PhotoshopMergeCMYK(const PlaneRows& rows, uint8_t* destination, size_t width);

// Work on decoded planes before they are merged.
//
// Takes the white back out of colour samples that are stored matted against it by their alpha: each becomes
// (sample - (1 - alpha) × white) / alpha, rounded and kept within the samples' range. Samples of an alpha
// of 0 stay as they are. One or two bytes a sample, big-endian.
void PhotoshopUnmatWhite(uint8_t* samples, const uint8_t* alpha, size_t sampleBytes, size_t width);
// Makes planes of 8-bit cyan, magenta, yellow and black, stored with 255 for no ink, into planes of red,
// green and blue: the first three planes.
void PhotoshopInksToLight(std::span<uint8_t* const, 4> inks, size_t width);

// 16-bit components, copied as they are.
void PhotoshopMerge64(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMerge48(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMerge32Grey(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopCopyGrey16(const PlaneRows& rows, uint8_t* destination, size_t width);

}  // namespace zv::photoshop
