// The one way in which the writers cut a row into literals and runs: a run takes three equal pixels.
#pragma once

#include "frame/bytes/endian.h"

namespace zv {

// Where the first run begins, or the row's size.
template <class Pixel>
size_t FindRun(std::span<const Pixel> row) {
    size_t i = 0;
    if constexpr (std::is_same_v<Pixel, uint8_t>) {
        // Eight places at a time: a zero byte of `differences` is a pixel that equals the next two.
        constexpr uint64_t kOnes = 0x0101010101010101;
        for (; i + 10 <= row.size(); i += 8) {
            const auto here = LoadLittle<uint64_t>(&row[i]);
            const uint64_t differences =
                (here ^ LoadLittle<uint64_t>(&row[i + 1])) | (here ^ LoadLittle<uint64_t>(&row[i + 2]));
            if (const uint64_t zeros = (differences - kOnes) & ~differences & kOnes << 7) {
                return i + std::countr_zero(zeros) / 8;
            }
        }
    }
    for (; i + 2 < row.size(); ++i) {
        if (row[i] == row[i + 1] && row[i] == row[i + 2]) return i;
    }
    return row.size();
}

// Calls onLiteral(pixels) and onRun(pixel, count) for the row's packets, none longer than `maxCount`.
template <class Pixel, class OnLiteral, class OnRun>
void ForEachPacket(std::span<const Pixel> row, size_t maxCount, OnLiteral onLiteral, OnRun onRun) {
    while (!row.empty()) {
        const size_t literals = FindRun(row);
        for (size_t at = 0; at < literals; at += maxCount) {
            onLiteral(row.subspan(at, std::min(maxCount, literals - at)));
        }
        row = row.subspan(literals);
        if (row.empty()) return;

        const size_t limit = std::min(maxCount, row.size());
        size_t count = 3;
        while (count < limit && row[count] == row[0]) ++count;
        onRun(row[0], count);
        row = row.subspan(count);
    }
}

}  // namespace zv
