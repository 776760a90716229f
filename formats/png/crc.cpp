#include "formats/png/crc.h"

#include "frame/bytes/endian.h"

namespace zv::png {
namespace {

// Table n gives the effect of a byte that n more bytes follow, so that eight go in one step.
constexpr auto kTables = [] {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (auto& table : tables) {
            for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
            table[byte] = crc;
        }
    }
    return tables;
}();

}  // namespace

uint32_t UpdateCRC(uint32_t crc, Bytes bytes) {
    crc = ~crc;
    for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
        const uint64_t word = LoadLittle<uint64_t>(bytes.data()) ^ crc;
        crc = 0;
        for (int i = 0; i < 8; ++i) crc ^= kTables[7 - i][word >> 8 * i & 0xFF];
    }
    for (const uint8_t byte : bytes) crc = crc >> 8 ^ kTables[0][(crc ^ byte) & 0xFF];
    return ~crc;
}

}  // namespace zv::png
