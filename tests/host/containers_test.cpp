// Memory, atom containers, user-data lists, descriptions and the resource file.
#include "tests/support/file_builder.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

using Containers = HostTest;

// Builds each kind of container through the host's own calls, reads it back, and then cuts or
// alters its stored form to see it refused with the right error. The tests share no state beyond
// the fixture. Where one writes into stored bytes directly, it relies on the layout in memory, so
// a change to that layout has to be matched here.
TEST_F(Containers, BlocksKeepTheirContentsAsTheyGrowAndHonourLocks) {
    const Data piece = RandomBytes(1 << 20);
    const OwnedHandle block = HandleOf({});
    for (int i = 0; i < 9; ++i) ASSERT_OK(HostMemAppendBytes(block, piece));
    for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(DataOf(ContentsOf(block).subspan(i << 20, 1 << 20)) == piece);
    EXPECT_EQ(HostMemSetBlockSize(block, kMaxBlockSize + 1), kOutOfMemory);

    HostMemMakePurgeable(block);
    {
        // While the lock lives, the block can neither be resized nor purged, although it was
        // marked purgeable. The scope ends before the second purge, which then does drop the
        // contents.
        const HandleLock lock(block);
        EXPECT_EQ(HostMemSetBlockSize(block, 100 << 20), kBlockLocked);
        HostMemPurgeAll();
        EXPECT_NE(block->data, nullptr);
    }
    HostMemPurgeAll();
    EXPECT_EQ(block->data, nullptr);
}

TEST_F(Containers, AtomsNestGrowAndGo) {
    OwnedContainer container;
    Atom parent{}, first{};
    ASSERT_OK(HostAtomNewContainer(container.Out()));
    ASSERT_OK(HostAtomInsertChild(container, kRootAtom, "prnt"_cc, 1, {}, &parent));
    ASSERT_OK(HostAtomInsertChild(container, kRootAtom, "last"_cc, 1, BytesOf("z"), nullptr));
    ASSERT_OK(HostAtomInsertChild(container, parent, "leaf"_cc, 7, BytesOf("a"), &first));
    ASSERT_OK(HostAtomInsertChild(container, parent, "leaf"_cc, 9, BytesOf("b"), nullptr));
    // The new data is five bytes longer than the old, so whatever lies behind this atom has to
    // move while the sizes around it are kept right.
    ASSERT_OK(HostAtomSetData(container, first, BytesOf("longer")));
    ASSERT_OK(HostAtomRemove(container, first));

    Bytes data;
    uint32_t id = 0;
    // With id 7 removed, the first leaf by index is the one with id 9.
    ASSERT_OK(
        HostAtomGetData(container, HostAtomFindChildByIndex(container, parent, "leaf"_cc, 1, &id), &data));
    EXPECT_EQ(TextOf(data), "b");
    EXPECT_EQ(id, 9u);
    // This atom went in before the leaves did, so it must come through their growth and removal
    // unharmed.
    ASSERT_OK(HostAtomGetData(container, HostAtomFindChildById(container, kRootAtom, "last"_cc, 1), &data));
    EXPECT_EQ(TextOf(data), "z");

    const Data whole = DataOf(container);
    // Every proper prefix is refused, the empty one included.
    for (size_t size = 0; size < whole.size(); ++size) {
        const OwnedHandle cut = HandleOf(Bytes(whole).first(size));
        EXPECT_EQ(HostAtomInsertChild(cut, kRootAtom, "leaf"_cc, 1, {}, nullptr), kBadContainer);
    }
    // An atom serves here as a byte offset into the container's data; the four bytes stored there
    // are overwritten.
    StoreBig<uint32_t>(container->data + static_cast<size_t>(parent), 0);
    EXPECT_EQ(HostAtomCheckContainer(container), kBadContainer);
}

TEST_F(Containers, UserDataSurvivesFlatteningAndMalformedListsAreRefused) {
    OwnedUserData list;
    const OwnedHandle bytes = HandleOf({});
    ASSERT_OK(HostUserDataNew(list.Out()));
    ASSERT_OK(HostUserDataAdd(list, BytesOf("one"), "data"_cc));
    // The bytes are UTF-16, high byte first: 00E4, then the surrogate pair D83D DE00. They come
    // back below as UTF-8.
    ASSERT_OK(HostUserDataAddText(list, Data{0, 0xE4, 0xD8, 0x3D, 0xDE, 0}, TextItemType("nam"), 1,
                                  TextRegion::kUnicode));
    ASSERT_OK(HostUserDataAdd(list, BytesOf("two"), "data"_cc));
    ASSERT_OK(HostUserDataToHandle(list, bytes));
    ASSERT_OK(HostUserDataFromHandle(bytes, list.Out()));
    EXPECT_EQ(HostUserDataCountType(list, "data"_cc), 2u);
    // The second "data" item was added after the text, yet the text is the type that follows
    // "data": a type counts once, where it first appears.
    EXPECT_EQ(HostUserDataNextType(list, "data"_cc), TextItemType("nam"));
    ASSERT_OK(HostUserDataGetText(list, bytes, TextItemType("nam"), 1));
    EXPECT_EQ(TextOf(ContentsOf(bytes)), "ä😀");

    // Nine bytes are stored: four of size, four of type and one of payload. Sizes 0 and 7 cannot
    // cover the first eight, and 10 claims one byte more than there is.
    for (const uint32_t size : {0u, 7u, 10u, 0xFFFFFFFFu}) {
        const OwnedHandle bad = HandleOf(FileBuilder().U32(size).Text("datax").Build());
        EXPECT_EQ(HostUserDataFromHandle(bad, list.Out()), kBadContainer);
    }
}

TEST_F(Containers, ADescriptionsExtensionsAreCheckedAgainstItsSize) {
    const OwnedDesc desc = NewDesc({.width = 0x102});
    Bytes payload;
    ASSERT_OK(HostImgDescAddExtension(desc, BytesOf("abc"), "one "_cc));
    ASSERT_OK(HostImgDescAddExtension(desc, BytesOf("de"), "two "_cc));
    ASSERT_OK(HostImgDescRemoveExtension(desc, "one "_cc));
    EXPECT_EQ(HostImgDescGetExtension(desc, "one "_cc, &payload), kItemMissing);
    ASSERT_OK(HostImgDescGetExtension(desc, "two "_cc, &payload));
    EXPECT_EQ(TextOf(payload), "de");

    ASSERT_OK(HostUtilDescToBigEndian(desc));
    const MutableBytes stored = ContentsOf(desc.Get());
    // The fixed part takes 86 bytes, and the extension left takes 8 for its size and type and 2
    // for "de".
    EXPECT_EQ(LoadBig<uint32_t>(&stored[0]), 96u);
    EXPECT_EQ(LoadBig<uint16_t>(&stored[32]), 0x102);
    // Byte 89 is the low byte of the extension's size. Raised from 10 to 11, it makes the
    // extension end at 97, past the 96 bytes of the description.
    ++stored[89];
    EXPECT_EQ(HostUtilDescFromBigEndian(desc), kBadImageDesc);
}

TEST_F(Containers, ABadResourceFileIsExplainedInOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "missing"},
        {"[[strings]]\nid = ", "line 2"},
        {"[[strings]]\nid = 1\nitems = [1]", "wrong type"},
        {"[[menu]]\nid = 1\nitems = []\n[[menu]]\nid = 1\nitems = []", "second resource"},
    };
    for (const auto& [text, wanted] : cases) {
        // The resources stand in a .toml file beside the library's path, so the problem must name
        // that file and not the .so asked for.
        WriteFile(TempPath("libx.toml"), BytesOf(text));
        std::string problem;
        EXPECT_EQ(HostLoadLibrary(TempPath("libx.so"), &problem), kResourceMissing);
        EXPECT_THAT(problem, testing::AllOf(testing::HasSubstr("libx.toml"), testing::HasSubstr(wanted),
                                            testing::Not(testing::HasSubstr("\n"))));
    }
}

}  // namespace
}  // namespace zv::test
