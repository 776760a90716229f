/*
 * Builds a synthetic PhotoCD pack: three uncompressed images at fixed offsets, then a 4Base and a
 * 16Base section of Huffman-coded residuals. The callbacks of PackContents supply every sample and
 * code, so a test knows what a decoder should find. Each section's rows are coded before its
 * tables are written, because the tables hold the sectors where rows begin.
 */
#include "tests/support/pack_builder.h"

#include "frame/bytes/endian.h"

namespace zv::test {
namespace {

constexpr size_t kSector = 2048;

// Collects bits one to an element, most significant first, and packs them on request, with zeros
// filling the last byte: 1, 1, 0 becomes 0xC0.
class BitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int bit = count - 1; bit >= 0; --bit) bits_.push_back(value >> bit & 1);
    }
    size_t Size() const { return bits_.size(); }
    Data Bytes() const {
        Data bytes((bits_.size() + 7) / 8);
        for (size_t i = 0; i < bits_.size(); ++i) bytes[i / 8] |= bits_[i] << (7 - i % 8);
        return bytes;
    }

private:
    std::vector<uint8_t> bits_;
};

// The first byte is the number of entries less one. Each entry has its code's length less one, the
// code at the top of 16 bits, and the residual. For n = 2 the shift leaves 0xC000, which is 110 in
// three bits.
Data HuffmanTable() {
    Data table{3};
    for (int n = 0; n < 4; ++n) {
        const uint16_t code = static_cast<uint16_t>(0xFFFF0000u >> n);
        table.insert(table.end(), {uint8_t(n), uint8_t(code >> 8), uint8_t(code), uint8_t(kResiduals[n])});
    }
    return table;
}

// Rows back to back, each a sync, its header and its codes; gives each row's first sector, counted from
// `firstSector`.
Data ResidualRows(const std::vector<std::pair<uint16_t, std::vector<int>>>& rows, size_t firstSector,
                  std::vector<uint16_t>* sectors) {
    BitWriter writer;
    for (const auto& [header, codes] : rows) {
        // The sector in which the row's sync begins, which may be in its middle: after 20000 bits,
        // or 2500 bytes, a row counted from sector 5 is in sector 6.
        sectors->push_back(static_cast<uint16_t>(firstSector + writer.Size() / 8 / kSector));
        // 23 ones and a zero. The codes have at most three ones in a row, so they cannot imitate
        // it.
        writer.Put(0xFFFFFE, 24);
        writer.Put(header, 16);
        // Index 2 gives (1 << 3) - 2 = 6, written in three bits as 110.
        for (int code : codes) writer.Put((1u << (code + 1)) - 2, code + 1);
    }
    Data data = writer.Bytes();
    data.resize((data.size() + kSector - 1) / kSector * kSector);
    return data;
}

void Append(Data& to, const Data& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void PutU16(Data& data, size_t at, uint16_t value) {
    Store(&data[at], value, std::endian::big);
}

std::vector<int> Codes(const PackContents& contents, Run run, int width, int row) {
    std::vector<int> codes(width);
    for (int x = 0; x < width; ++x) codes[x] = contents.code(run, x, row);
    return codes;
}

}  // namespace

Pack BuildPack(const PackContents& contents) {
    Pack pack;
    Data& data = pack.data;
    // Room for exactly the three images: the largest takes 768 x 512 x 3 / 2 = 589824 bytes from
    // 0x30000 and ends at sector 384.
    data.resize(384 * kSector);
    std::ranges::copy(std::string_view("PCD_IPI"), data.begin() + 0x800);
    for (const auto& [width, offset] : {std::pair{192, 0x2000}, {384, 0xB800}, {768, 0x30000}}) {
        size_t at = offset;
        for (int y = 0; y < width * 2 / 3; y += 2) {
            for (int row : {y, y + 1}) {
                for (int x = 0; x < width; ++x) data[at++] = contents.sample(Plane::kY, width, x, row);
            }
            for (Plane plane : {Plane::kC1, Plane::kC2}) {
                for (int x = 0; x < width / 2; ++x) data[at++] = contents.sample(plane, width, x, y / 2);
            }
        }
    }

    pack.section4Base = data.size();
    std::vector<std::pair<uint16_t, std::vector<int>>> rows;
    rows.reserve(1025);
    for (int row = 0; row < 1024; ++row) rows.emplace_back(row << 1, Codes(contents, Run::k4Base, 1536, row));
    // A closing row, numbered one past the last, so that the last real row is followed by a sync
    // too.
    rows.emplace_back(1024 << 1, std::vector<int>(64));
    std::vector<uint16_t> sectors;
    // Sector 5 of the section is byte 10240, where the rows are appended below; the two must
    // change together.
    const Data rows4Base = ResidualRows(rows, 5, &sectors);
    data.resize(data.size() + 8192);
    // One entry for every fourth row: entry 1 holds the sector of row 4.
    for (int k = 0; k < 256; ++k) PutU16(data, pack.section4Base + 6144 + 2 * k, sectors[4 * k]);
    pack.huffman4Base = data.size();
    Append(data, HuffmanTable());
    data.resize(pack.section4Base + 10240);
    Append(data, rows4Base);
    PutU16(data, 0x1603, static_cast<uint16_t>(data.size() / kSector));

    pack.section16Base = data.size();
    rows.clear();
    for (int row = 0; row < 2048; ++row)
        rows.emplace_back(row << 1, Codes(contents, Run::k16BaseLuma, 3072, row));
    for (int row = 0; row < 1024; ++row) {
        // The top two bits tell the chroma planes apart, and the row is numbered on the luma
        // scale: C1 row 5 gets 0x8000 | 20, the number of luma row 10.
        rows.emplace_back(2 << 14 | row << 2, Codes(contents, Run::k16BaseC1, 1536, row));
        rows.emplace_back(3 << 14 | row << 2, Codes(contents, Run::k16BaseC2, 1536, row));
    }
    rows.emplace_back(2048 << 1, std::vector<int>(64));
    // ResidualRows appends, so the 4Base sectors would otherwise shift every index below.
    sectors.clear();
    const Data rows16Base = ResidualRows(rows, 14, &sectors);
    data.resize(data.size() + 20480 + 4096);
    for (int k = 0; k < 1024; ++k) {
        PutU16(data, pack.section16Base + 20480 + 4 * k, sectors[2 * k]);
        // C1 and C2 rows alternate after the 2048 luma rows, so 2048 + 2 * k is C1 row k.
        PutU16(data, pack.section16Base + 20480 + 4 * k + 2, sectors[2048 + 2 * k]);
    }
    for (int table = 0; table < 3; ++table) Append(data, HuffmanTable());
    data.resize(pack.section16Base + 28672);
    Append(data, rows16Base);
    data.resize(data.size() + 4096);
    PutU16(data, 0x1605, static_cast<uint16_t>(data.size() / kSector));
    return pack;
}

// An odd height is rounded up to a whole pair of rows. A 4 x 2 image takes 8 + 2 + 2 = 12 bytes.
Data RawRows(int width, int height, uint8_t y, uint8_t c1, uint8_t c2) {
    Data data;
    for (int row = 0; row < height; row += 2) {
        data.insert(data.end(), 2 * width, y);
        data.insert(data.end(), width / 2, c1);
        data.insert(data.end(), width / 2, c2);
    }
    return data;
}

}  // namespace zv::test
