// Whole PhotoCD image packs with known samples and residuals.
#pragma once

#include <functional>

#include "tests/support/fixture.h"

namespace zv::test {

// The residuals of the packs' Huffman tables, by the index of their code: 0, 10, 110 and 1110.
inline constexpr std::array<int, 4> kResiduals{0, 12, -12, 4};

enum class Plane { kY, kC1, kC2 };
enum class Run { k4Base, k16BaseLuma, k16BaseC1, k16BaseC2 };

struct PackContents {
    // The sample at (x, y) of a plane of the base images, whose widths are 192, 384 and 768.
    std::function<uint8_t(Plane plane, int width, int x, int y)> sample;
    // The index of a residual's code.
    std::function<int(Run run, int x, int row)> code;
};

struct Pack {
    Data data;
    size_t section4Base = 0;  // offsets of the 4Base and 16Base sections
    size_t section16Base = 0;
    size_t huffman4Base = 0;  // of the 4Base Huffman table
};

Pack BuildPack(const PackContents& contents);

// Raw PhotoYCC 4:2:0 rows: for each pair of rows two luma rows, then a C1 and a C2 row of half the width.
Data RawRows(int width, int height, uint8_t y, uint8_t c1, uint8_t c2);

}  // namespace zv::test
