/*
 * Converts rows to and from PackBits. Unpacking checks each packet against both the input and the
 * row before copying, and packing leaves the choice of packets to ForEachPacket and adds their
 * headers.
 */
#include "frame/bytes/packbits.h"

#include <cstdlib>

#include "frame/bytes/run_length.h"

namespace zv {

// `packed` moves only on success; after an error it still points at the row's start.
Result UnpackBits(Bytes& packed, MutableBytes row, PackBitsHeader128 header128, size_t unit) {
    const uint8_t* in = packed.data();
    const uint8_t* const inEnd = in + packed.size();
    uint8_t* out = row.data();
    uint8_t* const outEnd = out + row.size();
    while (out != outEnd) {
        if (in == inEnd) return kBadImageData;
        const uint8_t header = *in++;
        if (header == 128 && header128 == PackBitsHeader128::kNoOperation) continue;

        const bool isLiteral = header < 128;
        // With a unit of 2, header 2 yields 3 literal pairs, 6 bytes, and header 254 repeats one
        // pair 3 times. Header 128, when not skipped, repeats 129 times.
        const size_t produced = (isLiteral ? header + 1 : 257 - header) * unit;
        const size_t consumed = isLiteral ? produced : unit;
        if (produced > size_t(outEnd - out) || consumed > size_t(inEnd - in)) return kBadImageData;
        if (isLiteral) {
            std::memcpy(out, in, produced);
        } else if (unit == 1) {
            std::memset(out, *in, produced);
        } else {
            for (size_t at = 0; at < produced; at += unit) std::memcpy(out + at, in, unit);
        }
        in += consumed;
        out += produced;
    }
    packed = {in, inEnd};
    return kOk;
}

// The bound allows one header per `maxPacket` literals. A run turns at least three bytes into two,
// and the byte saved pays for a short literal packet after it.
Bytes PackBits(Bytes row, MutableBytes buffer, size_t maxPacket) {
    if (buffer.size() < PackBitsBound(row.size(), maxPacket)) std::abort();
    uint8_t* out = buffer.data();
    ForEachPacket(
        row, maxPacket,
        [&](Bytes literals) {
            *out++ = literals.size() - 1;
            out = std::copy(literals.begin(), literals.end(), out);
        },
        [&](uint8_t value, size_t count) {
            *out++ = 257 - count;
            *out++ = value;
        });
    return {buffer.data(), out};
}

}  // namespace zv
