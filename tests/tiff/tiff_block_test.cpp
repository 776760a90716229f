/*
 * Builds metadata-only TIFF blocks with the tiff codec and takes them apart again with a small
 * directory parser. Load packs a flattened metadata list, the Exif flag and the byte order into a
 * settings container and hands it to the codec; Block then asks the same instance for the block.
 * DirectoryAt turns one directory into a map from tag to Entry, so a test can follow offsets from
 * the main directory to the Exif, GPS and thumbnail ones. Settings stay in the codec between
 * calls, so they must be loaded before the Block call that they should shape.
 */
#include <map>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/settings.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

constexpr FourCC kTIFF = "tiff"_cc;

struct Entry {
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t field = 0;  // the value, when it fits, or its offset
};

// The entries of the directory at `offset`, and the offset of the next one.
std::map<uint16_t, Entry> DirectoryAt(const Data& file, uint32_t offset, uint32_t* next = nullptr) {
    ByteReader reader(file, file[0] == 'I' ? std::endian::little : std::endian::big);
    reader.SeekTo(offset);
    std::map<uint16_t, Entry> entries;
    for (uint16_t count = reader.U16(); count > 0; --count) {
        const uint16_t tag = reader.U16();
        const uint16_t type = reader.U16();
        const uint32_t values = reader.U32();
        // A lone SHORT (type 3) sits in the first two bytes of the four-byte field. Read as a U32
        // from a big-endian file, an orientation of 6 would come out as 0x00060000, so two bytes
        // are read and two skipped.
        const bool isShort = type == 3 && values == 1;
        const uint32_t field = isShort ? reader.U16() : reader.U32();
        if (isShort) reader.Skip(2);
        entries[tag] = {type, values, field};
    }
    // The four bytes behind the last entry link to the next directory; 0 ends the chain.
    if (next) *next = reader.U32();
    EXPECT_FALSE(reader.Overran());
    return entries;
}

Data Item(FieldWriter<64>& values) {
    return DataOf(values.Written());
}

class TIFFBlock : public HostTest {
protected:
    // The codec's settings, with a metadata list of these items.
    void Load(bool exif, std::initializer_list<std::pair<FourCC, Data>> items, uint8_t order = 0) {
        OwnedUserData list;
        Must(HostUserDataNew(list.Out()));
        for (const auto& [type, data] : items) Must(HostUserDataAdd(list, data, type));
        Must(HostUserDataAddText(list, BytesOf("A. Painter"), TextItemType("ART"), 1, TextRegion::kDefault));
        OwnedHandle flattened = HandleOf({});
        Must(HostUserDataToHandle(list, flattened));
        OwnedContainer settings;
        Must(HostAtomNewContainer(settings.Out()));
        const AtomNode root(settings);
        Must(root.SetU8("exif"_cc, exif));
        Must(root.SetU8("tife"_cc, order));
        Must(root.SetData("meta"_cc, ContentsOf(flattened)));
        Must(Call(codec, codec::LoadSettings, settings.Get()));
    }

    Data Block() {
        // Resolutions are 16.16 fixed point, so the block states 300 as the rational (300 << 16) /
        // 65536.
        const OwnedDesc desc = NewDesc({.horizRes = 300 << 16, .vertRes = 150 << 16, .depth = 24});
        OwnedHandle block;
        Must(Call(codec, codec::MakeTIFFBlock, desc.Get(), block.Out()));
        return DataOf(block);
    }

    const OwnedInstance codec = Open(kCompressorType, kTIFF);
};

TEST_F(TIFFBlock, HoldsTheMetadataInItsDirectories) {
    FieldWriter<64> orientation;
    FieldWriter<64> exposure;
    FieldWriter<64> altitude;
    FieldWriter<64> whitePoint;
    orientation.U16(6);
    exposure.U32(1).U32(125);
    altitude.U32(120).U32(1);
    whitePoint.U32(1).U32(2).U32(3);  // 12 bytes, not the 16 of two rationals
    for (const uint8_t order : {0, 1}) {
        // The low half of an item's type is its tag and the high half picks the directory: 0x7469
        // the main one, 0x6578 Exif, 0x6770 GPS. The same item bytes serve both rounds, so the
        // codec has to turn them into the file's order.
        Load(true,
             {{0x74690000 | 274, Item(orientation)},
              {0x65780000 | 33434, Item(exposure)},
              {0x67700000 | 6, Item(altitude)},
              {0x74690000 | 318, Item(whitePoint)}},
             order);
        const Data block = Block();
        ASSERT_EQ(block[0], order ? 'I' : 'M');
        ByteReader header(block, order ? std::endian::little : std::endian::big);
        // Passes the order mark and the number 42, to reach the offset of the first directory.
        header.Skip(4);
        const auto main = DirectoryAt(block, header.U32());

        EXPECT_EQ(main.at(274).field, 6u);
        EXPECT_EQ(main.count(318), 0u);
        EXPECT_EQ(main.count(256), 0u);  // no image
        EXPECT_EQ(main.at(531).field, 1u);
        // Ten characters and the closing 0 byte. More than four bytes do not fit the field, which
        // therefore holds their offset.
        EXPECT_EQ(main.at(315).count, 11u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[main.at(315).field]), 10), "A. Painter");
        ByteReader resolution(block, order ? std::endian::little : std::endian::big);
        resolution.SeekTo(main.at(282).field);
        EXPECT_EQ(resolution.U32(), 300u << 16);
        EXPECT_EQ(resolution.U32(), 65536u);

        const auto exif = DirectoryAt(block, main.at(34665).field);
        EXPECT_EQ(exif.at(36864).field, 0x30323230u);  // "0220", the same both ways round
        ByteReader time(block, order ? std::endian::little : std::endian::big);
        time.SeekTo(exif.at(33434).field);
        EXPECT_EQ(time.U32(), 1u);
        EXPECT_EQ(time.U32(), 125u);
        const auto gps = DirectoryAt(block, main.at(34853).field);
        EXPECT_EQ(gps.at(6).type, 5);
    }
}

TEST_F(TIFFBlock, ExifItemsNeedTheExifFlag) {
    FieldWriter<64> exposure;
    exposure.U32(1).U32(125);
    Load(false, {{0x65780000 | 33434, Item(exposure)}});
    Data block = Block();
    // The main directory follows the eight-byte header directly.
    auto main = DirectoryAt(block, 8);
    EXPECT_EQ(main.count(34665), 0u);
    EXPECT_EQ(main.count(34853), 0u);

    // With the flag but no Exif item there is no Exif directory either.
    Load(true, {});
    block = Block();
    main = DirectoryAt(block, 8);
    EXPECT_EQ(main.count(34665), 0u);
}

TEST_F(TIFFBlock, AJPEGThumbnailGoesWithExif) {
    const Data jpeg = WriteJPEG(Gradient(16, 8));
    OwnedContainer settings;
    Must(HostAtomNewContainer(settings.Out()));
    const AtomNode root(settings);
    Must(root.SetU8("exif"_cc, 1));
    Must(root.SetU32("jpti"_cc, 1));
    Must(root.SetData("jpth"_cc, jpeg));
    ASSERT_OK(Call(codec, codec::LoadSettings, settings.Get()));
    const Data block = Block();
    uint32_t next = 0;
    DirectoryAt(block, 8, &next);
    ASSERT_NE(next, 0u);
    const auto thumbnail = DirectoryAt(block, next);
    // Compression 6 stands for JPEG; tags 513 and 514 give the offset and the length of its data.
    EXPECT_EQ(thumbnail.at(259).field, 6u);
    EXPECT_EQ(thumbnail.at(514).field, jpeg.size());
    const uint32_t at = thumbnail.at(513).field;
    // Stops the test before iterators beyond the end of the block can be formed below.
    ASSERT_LE(at + jpeg.size(), block.size());
    EXPECT_EQ(Data(block.begin() + at, block.begin() + at + jpeg.size()), jpeg);

    // Without the flag the thumbnail is not written.
    Must(root.SetU8("exif"_cc, 0));
    ASSERT_OK(Call(codec, codec::LoadSettings, settings.Get()));
    const Data plain = Block();
    DirectoryAt(plain, 8, &next);
    EXPECT_EQ(next, 0u);
}

// A record that promises more rows than the pixels hold would have the writer read past them.
TEST_F(TIFFBlock, AThumbnailRecordMustMatchItsPixels) {
    OwnedContainer settings;
    Must(HostAtomNewContainer(settings.Out()));
    const AtomNode root(settings);
    Must(root.SetData("titi"_cc, FieldWriter<20>().U32(1).U32(4).U32(4).U32(24).U32(12)));
    // Four rows of 12 bytes need 48. With 36 the last row is missing and the settings are refused;
    // with 48 they load.
    Must(root.SetData("tith"_cc, Data(12 * 3)));
    EXPECT_EQ(Call(codec, codec::LoadSettings, settings.Get()), kBadParameter);
    Must(root.SetData("tith"_cc, Data(12 * 4)));
    EXPECT_OK(Call(codec, codec::LoadSettings, settings.Get()));
}

}  // namespace
}  // namespace zv::test
