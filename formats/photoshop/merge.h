// Pixels made of one row of each decoded channel plane.
#pragma once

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

// 16-bit components, copied as they are.
void PhotoshopMerge64(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMerge48(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopMerge32Grey(const PlaneRows& rows, uint8_t* destination, size_t width);
void PhotoshopCopyGrey16(const PlaneRows& rows, uint8_t* destination, size_t width);

}  // namespace zv::photoshop
