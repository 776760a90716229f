/*
 * Packs one row of samples into SGI run-length packets and unpacks it again; neither function
 * keeps anything between rows.
 */
#include "formats/sgi/rows.h"

#include "frame/bytes/run_length.h"

namespace zv::sgi {

// A run of four 7s becomes 04 07, and the literals 1 2 3 become 83 01 02 03. The limit of 127
// keeps a count clear of kLiteralBit.
size_t PackRow(Bytes samples, uint8_t* buffer) {
    uint8_t* out = buffer;
    ForEachPacket(
        samples, kLongestPacket,
        [&](Bytes literals) {
            *out++ = kLiteralBit | literals.size();
            out = std::ranges::copy(literals, out).out;
        },
        [&](uint8_t sample, size_t count) {
            *out++ = count;
            *out++ = sample;
        });
    *out++ = 0;
    return out - buffer;
}

Result UnpackRow(Bytes packed, MutableBytes row) {
    const uint8_t* in = packed.data();
    const uint8_t* const inEnd = in + packed.size();
    uint8_t* out = row.data();
    uint8_t* const outEnd = out + row.size();
    while (out != outEnd && in != inEnd) {
        const uint8_t header = *in++;
        const size_t count = header & ~kLiteralBit;
        // A count of 0 ends the row with or without the literal bit, so 0x80 ends it too.
        if (count == 0) break;
        if (count > size_t(outEnd - out)) return kBadImageData;
        const bool isLiteral = header & kLiteralBit;
        // Checked before anything is read: a literal packet needs `count` more bytes, a run just
        // one.
        if (size_t(inEnd - in) < (isLiteral ? count : 1)) return kBadImageData;
        if (isLiteral) {
            std::copy_n(in, count, out);
            in += count;
        } else {
            std::fill_n(out, count, *in++);
        }
        out += count;
    }
    return kOk;
}

}  // namespace zv::sgi
