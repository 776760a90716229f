/*
 * Builds image resource sections and IPTC datasets byte by byte and checks how they are walked,
 * searched and turned into text items. Three small builders make the blocks, the datasets and
 * their concatenation. The walk over resources comes first, since finding a resolution or the IPTC
 * text depends on stepping correctly over padded names and data. The later tests put the results
 * in a user data list and read them back by type.
 */
#include "frame/image_resources.h"

#include "frame/iptc.h"
#include "tests/support/file_builder.h"

namespace zv::test {
namespace {

using ImageResources = HostTest;

// A resource block with its name and data padded as a file holds them.
FileBuilder& AddResource(FileBuilder& file, uint16_t id, std::string_view name, Bytes data) {
    // The length byte counts towards the name's padding, so an even name gets the extra zero:
    // "odd" takes 1 + 3 = 4 bytes, while "" takes 1 and a pad. The stored data size leaves the
    // data's own pad out, so a reader has to add it when stepping on.
    file.Text("8BIM").U16(id).U8(name.size()).Text(name);
    if (name.size() % 2 == 0) file.U8(0);
    file.U32(data.size()).Append(data);
    if (data.size() % 2 != 0) file.U8(0);
    return file;
}

// The length is a big-endian 16-bit count of the text alone, without the 5 bytes of header, and
// datasets follow each other without padding.
Data Dataset(uint8_t record, uint8_t number, std::string_view text) {
    return FileBuilder().U8(0x1C).U8(record).U8(number).U16(text.size()).Text(text).Build();
}

Data Joined(std::initializer_list<Data> parts) {
    Data joined;
    for (const Data& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST_F(ImageResources, TheWalkFollowsPaddedNamesAndDataAndStopsWhereNoBlockBegins) {
    FileBuilder file;
    AddResource(file, 1000, "odd", Data{1, 2, 3});
    AddResource(file, 1001, "", Data{4, 5});
    AddResource(file, 1002, "name", Data{});
    // Well formed apart from its signature, so the signature alone must end the walk. The search
    // for 1003 below has to stop there too.
    file.Text("junk").U16(1003).U16(0).U32(0);
    const Data section = file.Build();

    std::vector<std::pair<uint16_t, std::string>> walked;
    ForEachImageResource(section, [&](const ImageResource& resource) {
        walked.emplace_back(resource.id,
                            std::string(resource.name) + ":" + std::to_string(resource.data.size()));
        // True asks the walk to go on to the next block.
        return true;
    });
    EXPECT_THAT(walked, testing::ElementsAre(testing::Pair(1000, "odd:3"), testing::Pair(1001, ":2"),
                                             testing::Pair(1002, "name:0")));
    EXPECT_FALSE(FindImageResource(section, 1003));
}

TEST_F(ImageResources, ABlockThatReachesPastTheEndIsCutAndEndsTheWalk) {
    FileBuilder file;
    AddResource(file, 1, "", Data{9});
    // Declares 100 bytes where 3 follow. The block is still reported, with its data cut to "abc"
    // and isComplete false, so callers must check the flag if they need whole data.
    file.Text("8BIM").U16(kIPTCResource).U16(0).U32(100).Text("abc");
    const Data section = file.Build();
    const auto cut = FindImageResource(section, kIPTCResource);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->isComplete);
    EXPECT_EQ(TextOf(cut->data), "abc");

    // A header that does not fit is no block at all.
    const Data shortHeader = FileBuilder().Text("8BIM").U16(1).U8(0).Build();
    EXPECT_FALSE(FindImageResource(shortHeader, 1));
}

TEST_F(ImageResources, TheResolutionIsFoundBehindAnOddName) {
    // Resolutions are 16.16 fixed point, the vertical one starting at byte 8 of 16. The first 8
    // bytes alone, as used below, hold the horizontal value but no vertical one, and give no
    // result.
    const Data info = FileBuilder().U32(300 << 16).U16(1).U16(1).U32(150 << 16).U16(1).U16(1).Build();
    FileBuilder file;
    AddResource(file, 1000, "x", Data{1});
    // A one-letter name and its length byte make 2 bytes, so no pad follows; a reader that pads by
    // the name's length alone would misread the size.
    AddResource(file, kResolutionResource, "a", info);
    EXPECT_EQ(FindResourceResolution(file.Build()), (Resolution{300 << 16, 150 << 16}));

    FileBuilder tooShort;
    AddResource(tooShort, kResolutionResource, "", Bytes(info).first(8));
    EXPECT_FALSE(FindResourceResolution(tooShort.Build()));
}

TEST_F(ImageResources, IPTCTextBecomesTextItemsUpToTheEndOfItsResource) {
    const Data iptc =
        Joined({Dataset(2, 0, "\x00\x04"), Dataset(2, 105, "Headline"), Dataset(2, 25, "keyword"),
                Dataset(2, 120, "Caption"), Dataset(2, 116, "(c) Someone")});
    FileBuilder file;
    AddResource(file, 1000, "", Data{1, 2});
    AddResource(file, kIPTCResource, "", iptc);
    const Data trailing = Dataset(2, 115, "not part of it");  // follows the resource, in no block
    file.Append(trailing);
    const Data section = file.Build();

    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    const std::array skip{TextItemType("cpy")};
    ASSERT_OK(AddImageResourceMetadata(list, section, {.skip = skip}));
    Bytes whole;
    ASSERT_OK(HostUserDataGet(list, "iptc"_cc, 1, &whole));
    // The item holds the entire section, other resources and trailing bytes included, and not just
    // the IPTC resource.
    EXPECT_TRUE(std::ranges::equal(whole, section));
    EXPECT_EQ(TextItem(list, TextItemType("nam")), "Headline");
    EXPECT_EQ(TextItem(list, TextItemType("inf")), "Caption");
    // Dataset 116 is present but its type is in skip. The source item below is missing for another
    // reason: dataset 115 lies after the end of the resource.
    EXPECT_EQ(TextItem(list, TextItemType("cpy")), "(none)");
    EXPECT_EQ(TextItem(list, TextItemType("src")), "(none)");
}

TEST_F(ImageResources, TheDatasetWalkEndsAtAnotherRecordMarkerOrOverlongDataset) {
    const auto items = [](const Data& iptc) {
        OwnedUserData list;
        Must(HostUserDataNew(list.Out()));
        // The added "!" shows that the conversion ran on each text that was stored.
        Must(AddIPTCTextItems(
            list, iptc, {.convert = [](Handle text) { return HostMemAppendBytes(text, BytesOf("!")); }}));
        std::string found;
        // Type 0 starts the listing and also marks its end.
        for (FourCC type = 0; (type = HostUserDataNextType(list, type)) != 0;)
            found += TextItem(list, type) + ";";
        return found;
    };
    // The dataset of record 1 ends the walk instead of being stepped over, so the valid 115 behind
    // it is not read.
    EXPECT_EQ(
        items(Joined({Dataset(2, 55, "20260101"), Dataset(1, 105, "other record"), Dataset(2, 115, "x")})),
        "20260101!;");
    EXPECT_EQ(items(Joined({Dataset(2, 115, "src"), Data{0x1D, 2, 105, 0, 1, 'x'}})), "src!;");
    // Claims 10 bytes of text and has 5; it is dropped whole rather than stored cut short, unlike
    // a resource block.
    const Data overlong = FileBuilder().U8(0x1C).U8(2).U8(105).U16(10).Text("short").Build();
    EXPECT_EQ(items(overlong), "");
}

TEST_F(ImageResources, ASectionUnder16BytesAddsNothing) {
    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    FileBuilder file;
    // A complete block with empty data takes 4 + 2 + 2 + 4 = 12 bytes. Though it is valid, the
    // section is below the minimum, so not even the whole-section item is added.
    AddResource(file, kIPTCResource, "", Data{});
    const Data section = file.Build();
    ASSERT_OK(AddImageResourceMetadata(list, section));
    EXPECT_EQ(HostUserDataNextType(list, 0), 0u);
}

}  // namespace
}  // namespace zv::test
