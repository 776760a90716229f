/*
 * Opens small Photoshop files, built in memory by PSDFile and its helpers, through the importer
 * component and checks what its calls report. Each test changes a few header fields or sections
 * and leaves the others at the defaults of 3 columns, 2 rows, 8 bits and mode 3. The importer
 * keeps a current image: after SetImageIndex, the calls for description, metadata, matrix and data
 * offset answer for that image, so the order of calls matters in the layer test. The resolution
 * test also exports what was imported and reads it back.
 */
#include "frame/bytes/reader.h"
#include "frame/image_resources.h"
#include "tests/formats/photoshop/psd_file.h"

namespace zv::test {
namespace {

constexpr FourCC kType = "8BPS"_cc;

// The description's extensions in order, each type with its payload, but for the colour table.
std::vector<std::pair<std::string, Data>> ExtensionsOf(ImageDescHandle desc) {
    std::vector<std::pair<std::string, Data>> extensions;
    ByteReader reader(ContentsOf(desc).subspan(sizeof(ImageDesc)));
    // An extension starts with 8 bytes, its size and its type, so a shorter rest cannot be one and
    // ends the walk.
    while (reader.Remaining() >= 8) {
        const uint32_t size = reader.U32();
        const Bytes type = reader.Take(4);
        // The size counts its own 8 bytes: an extension holding Short(8) says 10 and leaves 2
        // bytes of payload.
        const Data payload = DataOf(reader.Take(size - 8));
        if (TextOf(type) != "clut") extensions.emplace_back(std::string(TextOf(type)), payload);
    }
    return extensions;
}

Data Short(uint16_t value) {
    return FileBuilder().U16(value).Build();
}

Data Word(uint32_t value) {
    return FileBuilder().U32(value).Build();
}

// Gives the first item of the type, as the index starts at 1. A failed lookup becomes a text, so
// that a test can expect absence with the same comparison as a value.
std::string Item(UserData list, FourCC type) {
    Bytes data;
    if (HostUserDataGet(list, type, 1, &data) != kOk) return "(none)";
    return std::string(TextOf(data));
}

using ImportPhotoShop = HostTest;

TEST_F(ImportPhotoShop, DescribesEachModeWithTheExtensionsThatTheCodecNeeds) {
    using Extensions = std::vector<std::pair<std::string, Data>>;
    // The depth is not the bits times the channels: four channels of 16 bits are described as 32,
    // and the extensions carry the true sample size and channel count. Extensions are compared in
    // order, and "cspc" may come twice.
    const struct {
        PSDHeader header;
        uint16_t compression;
        DepthCode depth;
        Extensions extensions;
    } cases[] = {
        {{.channels = 3}, 1, 24, {{"rgbs", Short(8)}, {"chct", Short(3)}}},
        {{.channels = 4, .bits = 16},
         0,
         32,
         {{"cspc", Word(kARGB64)}, {"rgbs", Short(16)}, {"chct", Short(4)}}},
        {{.channels = 1, .bits = 16, .mode = 1},
         0,
         8,
         {{"cspc", Word(kGrey16)}, {"cspc", Word(40)}, {"rgbs", Short(16)}, {"chct", Short(1)}}},
        {{.channels = 5, .mode = 4}, 1, 24, {{"cspc", Word(kCMYK)}, {"chct", Short(5)}}},
        {{.channels = 1, .mode = 0}, 0, 1, {{"chct", Short(1)}}},
        {{.channels = 1, .mode = 8}, 0, 40, {{"chct", Short(1)}}},
    };
    for (const auto& c : cases) {
        // The image data stays empty, so the description has to come from the sections before it.
        PSDFile file{.header = c.header, .compression = c.compression};
        // The duotone case has 20 bytes of colour data, yet is expected as plain grey of depth 40
        // with no extension for them.
        if (c.header.mode == 8) file.colorData = Data(20);
        const Importer importer(kType, file.Build());
        const OwnedDesc desc = importer.Desc();
        EXPECT_EQ(desc->depth, c.depth) << "mode " << c.header.mode;
        // For the merged image the codec version repeats the file's compression field: 0 for raw
        // rows, 1 for packed ones.
        EXPECT_EQ(desc->codecVersion, c.compression);
        EXPECT_EQ((std::pair{desc->width, desc->height}), (std::pair<int16_t, int16_t>{3, 2}));
        EXPECT_EQ(ExtensionsOf(desc), c.extensions) << "mode " << c.header.mode;

        // Grey and duotone pixels show 0 as black.
        OwnedColorTable table;
        // The call has to succeed for direct depths too, but an entry is looked at only for modes
        // 1 and 8.
        ASSERT_OK(HostImgDescGetColorTable(desc, table.Out()));
        if (OneOf(c.header.mode, 1, 8)) {
            EXPECT_EQ(table->entries[0].rgb, HostRGB{});
        }
    }
}

TEST_F(ImportPhotoShop, RefusesWhatItCannotDescribe) {
    // The description holds its height in a signed 16-bit field, so 40000 rows would turn into
    // 40000 - 65536 = -25536.
    const PSDHeader refused[] = {
        {.channels = 4, .bits = 16, .mode = 4},  // 16-bit inks
        {.channels = 1, .bits = 16, .mode = 8},  // 16-bit duotone
        {.channels = 3, .mode = 4},              // too few inks
        {.channels = 3, .bits = 4},
        {.channels = 3, .mode = 5},
        {.rows = 40000},  // would wrap
    };
    for (const PSDHeader& header : refused) {
        const Importer importer(kType, PSDFile{.header = header}.Build());
        OwnedDesc desc;
        EXPECT_EQ(Call(importer, importer::GetImageDesc, desc.Out()), kBadImageData)
            << "mode " << header.mode;
        // A refusal must also leave the caller's handle empty, so nothing half made is handed out.
        EXPECT_FALSE(desc);
    }
    // An indexed colour table is 256 entries of three bytes, 768 in all, and 700 are too few. Such
    // a file already fails when its images are counted, before a description is asked for.
    const Importer indexed(kType,
                           PSDFile{.header = {.channels = 1, .mode = 2}, .colorData = Data(700)}.Build());
    uint32_t count = 0;
    EXPECT_EQ(Call(indexed, importer::ImageCount, &count), kBadImageData);
    // The compression field may be 0 or 1 in this test's files that import; 2 is refused at the
    // count as well.
    const Importer compressed(kType, PSDFile{.compression = 2}.Build());
    EXPECT_EQ(Call(compressed, importer::ImageCount, &count), kBadImageData);
}

TEST_F(ImportPhotoShop, ValidatesSignatureVersionAndSize) {
    // Validate succeeds as a call even when the file is no good: the verdict is in the flag, and
    // Must stops only on a failure to reach one.
    const auto valid = [](const PSDHeader& header) {
        const Importer importer(kType, PSDFile{.header = header}.Build());
        bool isValid = false;
        Must(Call(importer, importer::Validate, &isValid));
        return isValid;
    };
    // 30000 is the last width accepted. The file has no image data, so a verdict of valid does not
    // depend on it.
    EXPECT_TRUE(valid({.columns = 30000}));
    EXPECT_FALSE(valid({.columns = 30001}));
    EXPECT_FALSE(valid({.version = 2}));
}

TEST_F(ImportPhotoShop, LayersAreFurtherImagesWithTheirPlaceAndAttributes) {
    // The compression field and two rows of two bytes make 6 bytes, which fit the 2 by 2 bounds of
    // the layer below.
    const Data raw = LayerChannel(0, {Data{1, 2}, Data{3, 4}});
    // Each attribute differs from its default in PSDLayer, so a value that was not read from the
    // file shows up. Channel -1 is the layer's transparency.
    const PSDLayer named{.top = 20,
                         .left = 10,
                         .bottom = 22,
                         .right = 12,
                         .channels = {{-1, raw}, {0, raw}, {1, raw}, {2, raw}},
                         .blendKey = "mul "_cc,
                         .opacity = 128,
                         .clipping = 1,
                         .flags = 8,
                         .name = "Ink",
                         .unicodeName = u"Ink\u00e9"};
    // An empty Unicode name is not the same as none: LayerSection still writes its block, with a
    // count of 0, and the importer must not make a name of it.
    const PSDLayer unnamed{.channels = {{0, LayerChannel(0, {Data(3), Data(3)})}}, .unicodeName = u""};
    // The 24 bytes of image data are 4 channels of 3 by 2 samples. Passing true makes the layer
    // count -2, which marks the merged image's transparency.
    const Data file =
        PSDFile{.header = {.channels = 4},
                .resources = Resource(kResolutionResource, "",
                                      FileBuilder().U32(300 << 16).U32(0).U32(150 << 16).U32(0).Build()),
                .layers = LayerSection({named, unnamed}, true),
                .image = Data(24)}
            .Build();
    const Importer importer(kType, file);
    uint32_t count = 0;
    ASSERT_OK(Call(importer, importer::ImageCount, &count));
    // The merged image counts as the first, and the two layers follow it.
    EXPECT_EQ(count, 3u);

    // Starts a new list at each call, so that items of the image selected before cannot be taken
    // for those of the current one.
    const auto metadata = [&] {
        OwnedUserData list;
        Must(HostUserDataNew(list.Out()));
        Must(Call(importer, importer::GetMetadata, list));
        return list;
    };
    // The length is given because the literal begins with a zero byte: without it the string would
    // be empty.
    EXPECT_EQ(Item(metadata(), "almo"_cc), std::string("\0\0\1\1", 4));
    EXPECT_EQ(Item(metadata(), "nth?"_cc), "(none)");
    EXPECT_EQ(importer.Desc()->horizRes, 300 << 16);

    // Indexes start at 1 with the merged image, so 2 is the first layer record, `named`.
    ASSERT_OK(Call(importer, importer::SetImageIndex, 2));
    const OwnedDesc desc = importer.Desc();
    // A layer has its own version, 3, instead of a compression field, since each of its channels
    // starts with one.
    EXPECT_EQ(desc->codecVersion, 3);
    EXPECT_EQ((std::pair{desc->width, desc->height}), (std::pair<int16_t, int16_t>{2, 2}));
    EXPECT_EQ(desc->vertRes, 150 << 16);
    HostMatrix matrix;
    ASSERT_OK(Call(importer, importer::DefaultMatrix, &matrix));
    // The layer's left and top go into the translation as 16.16 fixed-point numbers, left in the
    // horizontal place.
    EXPECT_EQ(matrix.m[2][0], 10 << 16);
    EXPECT_EQ(matrix.m[2][1], 20 << 16);
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_OK(Call(importer, importer::GetDataOffsetAndSize, &offset, &size));
    // The data covers the four channels with their compression fields, 4 * 6 = 24 bytes, and the
    // offset points at the first of these fields rather than at the first pixel.
    EXPECT_EQ(size, 4 * raw.size());
    EXPECT_TRUE(std::ranges::equal(Bytes(file).subspan(offset, raw.size()), raw));

    const OwnedUserData layer = metadata();
    EXPECT_EQ(Item(layer, "almo"_cc), std::string("\0\0\1\0", 4));
    EXPECT_EQ(Item(layer, "nth?"_cc), "n=ly");
    EXPECT_EQ(Item(layer, "lmod"_cc), "mul ");
    EXPECT_EQ(Item(layer, "lopa"_cc), "\x80");
    EXPECT_EQ(Item(layer, "lclp"_cc), "\x01");
    EXPECT_EQ(Item(layer, "lflg"_cc), "\x08");
    EXPECT_EQ(TextItem(layer, TextItemType("lnm")), "Ink");
    // Four characters of two bytes each, high byte first. The count that precedes them in the file
    // is not part of the item.
    EXPECT_EQ(Item(layer, "luni"_cc), std::string("\0I\0n\0k\0\xe9", 8));

    ASSERT_OK(Call(importer, importer::SetImageIndex, 3));
    const OwnedUserData second = metadata();
    EXPECT_EQ(Item(second, "nth?"_cc), "n=ly");
    EXPECT_EQ(TextItem(second, TextItemType("lnm")), "(none)");
    EXPECT_EQ(Item(second, "luni"_cc), "(none)");
    // One colour channel is enough for a description of 24 bits, not 32, as this layer has no
    // transparency channel.
    EXPECT_EQ(importer.Desc()->depth, 24);
}

// A part of 0 is no resolution, here and in every file written from the image.
TEST_F(ImportPhotoShop, AResolutionOfZeroIsTheDefault) {
    // Only the horizontal part is 0, to show that each part falls back to 72 by itself and the
    // vertical 150 is kept.
    const Data info = FileBuilder().U32(0).U32(0x10001).U32(150 << 16).U32(0x10001).Build();
    const Importer importer(
        kType, PSDFile{.resources = Resource(kResolutionResource, "", info), .image = Data(18)}.Build());
    const OwnedDesc desc = importer.Desc();
    EXPECT_EQ(desc->horizRes, 72 << 16);
    EXPECT_EQ(desc->vertRes, 150 << 16);

    const OwnedInstance writer = Open(kExporterType, kType);
    ASSERT_OK(Call(writer, exporter::SetInputImporter, importer.instance.Get()));
    // The exported file is read by a second importer, so the resolution compared here is the one
    // written, not the one remembered.
    const OwnedDesc again = Importer(kType, Exported(writer)).Desc();
    EXPECT_EQ((std::pair{again->horizRes, again->vertRes}), (std::pair<Fixed, Fixed>{72 << 16, 150 << 16}));
}

TEST_F(ImportPhotoShop, ALayerInformationLengthOfZeroMeansNoLayers) {
    // No layer count follows: the global mask length stands where it would be.
    const Data layers = FileBuilder().U32(8 + 0x10000).U32(0).U32(0x10000).Zeros(0x10000).Build();
    // A reader that went on to a layer count would take the first two bytes of 0x00010000 and find
    // 1 layer instead of none.
    const Importer importer(kType, PSDFile{.layers = layers, .image = Data(18, 9)}.Build());
    uint32_t count = 0;
    ASSERT_OK(Call(importer, importer::ImageCount, &count));
    EXPECT_EQ(count, 1u);
    // The pixel shows that the image data was found behind the 65536 bytes of mask data.
    EXPECT_EQ(importer.Drawn().At(0, 0), Pixel(9, 9, 9));
}

TEST_F(ImportPhotoShop, HandsOutTheProfileAndTheIPTCText) {
    // An odd length makes Resource add a padding byte, which must not come back as part of the
    // profile.
    const Data profile = MakeProfile(301);
    // One IPTC data set: the marker, record 2, data set 105, a length of 5 and the text.
    const Data iptc = FileBuilder().U8(0x1C).U8(2).U8(105).U16(5).Text("Title").Build();
    Data resources = Resource(kIPTCResource, "", iptc);
    const Data profileBlock = Resource(kProfileResource, "", profile);
    // The profile stands second, so it is found only if the block before it is skipped by its
    // right length.
    resources.insert(resources.end(), profileBlock.begin(), profileBlock.end());
    const Importer importer(kType, PSDFile{.resources = resources, .image = Data(18)}.Build());
    OwnedHandle handedOut;
    ASSERT_OK(Call(importer, importer::GetColorProfile, handedOut.Out()));
    EXPECT_EQ(DataOf(handedOut), profile);
    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    ASSERT_OK(Call(importer, importer::GetMetadata, list));
    EXPECT_EQ(TextItem(list, TextItemType("nam")), "Title");
    // The "iptc" item keeps the whole resource section, with the profile block in it, not just the
    // IPTC block.
    EXPECT_EQ(Item(list, "iptc"_cc), std::string(TextOf(resources)));

    const Importer without(kType, PSDFile{.image = Data(18)}.Build());
    // Having no profile is no error: the call succeeds and the handle comes back empty.
    ASSERT_OK(Call(without, importer::GetColorProfile, handedOut.Out()));
    EXPECT_FALSE(handedOut);
}

}  // namespace
}  // namespace zv::test
