/*
 * Checks reading and writing of files made of atoms, each a 32-bit size, a four-letter type and a
 * payload. Atom, StoredDesc and Joined assemble such files, sound or damaged, and the importer
 * must find the description, data, profile and metadata or refuse. The exporter is driven down two
 * paths: pixels are compressed, with the data ahead of its description, while compressed input
 * passes through with the data last. Some tests limit memory or fail an allocation through shared
 * controls, which are reset before the results are checked.
 */
#include "frame/host/data.h"
#include "frame/host/user_data.h"
#include "frame/settings.h"
#include "tests/support/file_builder.h"
#include "tests/support/images.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

Data Atom(std::string_view type, Bytes payload) {
    // The size counts its own 8-byte header, so a payload of 1000 bytes stores 1008.
    return FileBuilder().U32(8 + payload.size()).Text(type).Append(payload).Build();
}

// An 86-byte big-endian description of a 'raw ' image, as files hold it.
Data StoredDesc(int width, int height, DepthCode depth, uint32_t dataSize, uint32_t ownSize = 86,
                std::string_view codecType = "raw ") {
    // The fields add up to 86 bytes whatever ownSize says, so a test can claim a longer record
    // than it writes. The two values of 72 << 16 are resolutions in 16.16 fixed point.
    return FileBuilder()
        .U32(ownSize)
        .Text(codecType)
        .Zeros(16)
        .Zeros(8)
        .U16(width)
        .U16(height)
        .U32(72 << 16)
        .U32(72 << 16)
        .U32(dataSize)
        .U16(1)
        .Zeros(32)
        .U16(depth)
        .U16(0xFFFF)
        .Build();
}

Data Joined(std::initializer_list<Data> parts) {
    Data joined;
    for (const Data& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

class Zvif : public HostTest {};

TEST_F(Zvif, TheDataAndTheDescriptionAreFoundWhereverTheyLie) {
    const Data data = RandomBytes(1000);
    // The description atom takes 8 + 86 = 94 bytes and the next header 8, which puts the data at
    // 102. The second idat must not replace the first.
    const Data file =
        Joined({Atom("idsc", StoredDesc(10, 25, 32, 1000)), Atom("idat", data), Atom("idat", Data(8))});
    const Importer reader("zvif"_cc, file);
    uint32_t offset = 0, size = 0;
    ASSERT_OK(Call(reader, importer::GetDataOffsetAndSize, &offset, &size));
    EXPECT_EQ(offset, 102u);
    EXPECT_EQ(size, 1000u);
    bool valid = false;
    ASSERT_OK(Call(reader, importer::Validate, &valid));
    EXPECT_TRUE(valid);
    const OwnedDesc desc = reader.Desc();
    EXPECT_EQ(desc->codecType, "raw "_cc);
    EXPECT_EQ(desc->width, 10);
    EXPECT_EQ(desc->height, 25);
}

TEST_F(Zvif, DamagedFilesAreRefused) {
    // Expected outcomes of three calls on one file: the codes of GetImageDesc and
    // GetDataOffsetAndSize, and the flag that Validate writes. The flag can be true with an
    // unusable description, since in these cases it depends on finding both atoms and not on what
    // the description says.
    struct Case {
        const char* name;
        Data file;
        Result desc;
        Result data;
        bool valid;
    };
    const Data desc = Atom("idsc", StoredDesc(4, 4, 32, 64));
    Data shortAtom = Atom("free", Data(4));
    shortAtom[3] = 4;  // the size counts less than its own header
    Data extension = StoredDesc(4, 4, 32, 64, 98);
    // The record claims 98 bytes, its own 86 and the 12 that follow, which is right. The damage is
    // one level down, in an extension that claims 40 bytes and has 12.
    const Data lyingExtension = Joined({extension, FileBuilder().U32(40).Text("clut").Zeros(4).Build()});
    // In the last case the size 0xFFFFFFF8 acts as -8 in 32-bit arithmetic: from offset 94 a walk
    // that wrapped would go back to 86. The description ahead of that atom is still found, the
    // data behind it is not.
    const Case cases[] = {
        {"only data", Atom("idat", Data(64)), kEndOfData, kOk, false},
        {"an atom smaller than its header", Joined({shortAtom, desc, Atom("idat", Data(64))}), kBadImageData,
         kBadImageData, false},
        {"a description that says it is longer",
         Joined({Atom("idsc", StoredDesc(4, 4, 32, 64, 200)), Atom("idat", Data(64))}), kBadImageDesc, kOk,
         true},
        {"a description shorter than its record", Joined({Atom("idsc", Data(40)), Atom("idat", Data(64))}),
         kBadImageDesc, kOk, true},
        {"an extension that passes the end", Joined({Atom("idsc", lyingExtension), Atom("idat", Data(64))}),
         kBadImageDesc, kOk, true},
        {"an atom that would take the offset back",
         Joined({desc, FileBuilder().U32(0xFFFFFFF8).Text("free").Build(), Atom("idat", Data(64))}), kOk,
         kBadImageData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Importer reader("zvif"_cc, c.file);
        OwnedDesc got;
        EXPECT_EQ(Call(reader, importer::GetImageDesc, got.Out()), c.desc);
        if (c.desc != kOk) {
            EXPECT_FALSE(got);
        }
        EXPECT_EQ(Call(reader, importer::GetDataOffsetAndSize, nullptr, nullptr), c.data);
        // Starting from the opposite value shows that the call wrote its answer.
        bool valid = !c.valid;
        EXPECT_OK(Call(reader, importer::Validate, &valid));
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(Zvif, AReferenceMayNameAFileButNotMemory) {
    const Data desc = Atom("idsc", StoredDesc(8, 8, 32, 256));
    const Data alias = RandomBytes(300);
    {
        // The payload of mdra is a four-byte reference type and then the reference, which comes
        // back without the type. Nothing is drawn here, so random bytes can stand for the alias.
        const Importer reader("zvif"_cc,
                              Joined({desc, Atom("mdra", Joined({Data{'a', 'l', 'i', 's'}, alias}))}));
        OwnedHandle reference;
        FourCC type = 0;
        ASSERT_OK(Call(reader, importer::GetImageDataRef, reference.Out(), &type));
        EXPECT_EQ(type, kAliasRef);
        EXPECT_EQ(DataOf(reference), alias);
    }
    {
        // The data of a file elsewhere is drawn.
        const OwnedOffscreen pixels = NoiseOffscreen(32, 8, 8);
        FileSpec data;
        ASSERT_OK(HostFileSpecFromPath(TempPath("pixels"), &data));
        // The file holds bare rows without a header, 8 x 8 x 4 = 256 bytes, as the description
        // says.
        WriteFile(data.path.data(), RowBytesOf(pixels->pixMap));
        OwnedHandle named;
        ASSERT_OK(HostAliasFromFile(data, named.Out()));
        const Importer reader(
            "zvif"_cc, Joined({desc, Atom("mdra", Joined({Data{'a', 'l', 'i', 's'}, DataOf(named)}))}));
        bool valid = false;
        ASSERT_OK(Call(reader, importer::Validate, &valid));
        EXPECT_TRUE(valid);
        EXPECT_EQ(reader.Drawn(), ImageOf(pixels->pixMap));
    }
    // The first payload names a reference to memory, and bytes read from a file can't be a
    // meaningful address in this process. The second ends inside the type. Both must fail without
    // returning a handle, and drawing must fail too.
    for (const Data& payload : {Data{'h', 'n', 'd', 'l', 1, 2, 3, 4, 5, 6, 7, 8}, Data{'a', 'l'}}) {
        const Importer reader("zvif"_cc, Joined({desc, Atom("mdra", payload)}));
        OwnedHandle reference;
        FourCC type = 0;
        EXPECT_NE(Call(reader, importer::GetImageDataRef, reference.Out(), &type), kOk);
        EXPECT_FALSE(reference);
        OwnedOffscreen offscreen;
        EXPECT_NE(reader.Draw(offscreen, 32), kOk);
    }
}

TEST_F(Zvif, ExportedFilesReadBack) {
    const OwnedOffscreen source = NoiseOffscreen(32, 37, 11);
    const Data profile = MakeProfile(3144);
    const OwnedHandle held = HandleOf(profile);
    const OwnedInstance writer = Open(kExporterType, "zvif"_cc);
    ASSERT_OK(Call(writer, exporter::SetColorProfile, held.Get()));
    const Data file = Exported(writer, source);
    // The data comes first, then its description and the profile.
    EXPECT_EQ(TextOf(Bytes(file).subspan(4, 4)), "idat");
    const uint32_t dataAtom = LoadBig<uint32_t>(file.data());
    EXPECT_EQ(TextOf(Bytes(file).subspan(dataAtom + 4, 4)), "idsc");
    const Data profileAtom = Atom("iicc", profile);
    // Comparing backwards from the end shows that the profile comes last without needing its
    // offset.
    EXPECT_TRUE(std::equal(profileAtom.rbegin(), profileAtom.rend(), file.rbegin()));

    const Importer reader("zvif"_cc, file);
    ForEachDelivery([&] { EXPECT_EQ(reader.Drawn(), ImageOf(source->pixMap)); });
    OwnedHandle read;
    ASSERT_OK(Call(reader, importer::GetColorProfile, read.Out()));
    EXPECT_EQ(DataOf(read), profile);

    // A zvif input is compressed data, which passes through as it is.
    const OwnedInstance again = Open(kExporterType, "zvif"_cc);
    ASSERT_OK(Call(again, exporter::SetInputImporter, reader.instance.Get()));
    const Data copy = Exported(again);
    // A pass-through writes the description first and the data last, so the data is matched
    // against the end. The first atom's size includes its header, hence dataAtom - 8.
    const Data wanted = Atom("idat", Bytes(file).subspan(8, dataAtom - 8));
    EXPECT_TRUE(std::equal(wanted.rbegin(), wanted.rend(), copy.rbegin()));
    EXPECT_EQ(TextOf(Bytes(copy).subspan(4, 4)), "idsc");
}

TEST_F(Zvif, MetadataAndAProfileAreCopiedOutWhenThereAreAny) {
    const Data desc = Atom("idsc", StoredDesc(4, 4, 32, 64));
    OwnedUserData stored;
    ASSERT_OK(HostUserDataNew(stored.Out()));
    const FourCC artist = TextItemType("ART");
    ASSERT_OK(HostUserDataAdd(stored, Data{'A', 'n', 'n'}, artist));
    ASSERT_OK(HostUserDataAdd(stored, Data{1, 2, 3, 4}, "xtra"_cc));
    // One type is added twice with another between, so comparing the flattened lists also covers
    // duplicates and order.
    ASSERT_OK(HostUserDataAdd(stored, Data{'B', 'o'}, artist));
    const OwnedHandle flattened = HandleOf({});
    ASSERT_OK(HostUserDataToHandle(stored, flattened));

    const Importer reader("zvif"_cc, Joined({desc, Atom("meta", DataOf(flattened)), Atom("idat", Data(64))}));
    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    ASSERT_OK(Call(reader, importer::GetMetadata, list.Get()));
    const OwnedHandle copied = HandleOf({});
    ASSERT_OK(HostUserDataToHandle(list, copied));
    EXPECT_EQ(DataOf(copied), DataOf(flattened));
    OwnedHandle profile;
    ASSERT_OK(Call(reader, importer::GetColorProfile, profile.Out()));
    // A file without a profile gives success and a null handle, not an error.
    EXPECT_FALSE(profile);

    const Importer bare("zvif"_cc, Joined({desc, Atom("idat", Data(64))}));
    OwnedUserData none;
    ASSERT_OK(HostUserDataNew(none.Out()));
    ASSERT_OK(Call(bare, importer::GetMetadata, none.Get()));
    EXPECT_EQ(HostUserDataNextType(none, 0), 0u);
}

// 'raw ' data of 10 x 25 pixels of 32 bits is 1000 bytes, and its description has no extensions.
TEST_F(Zvif, CompressedDataComesFirstThenItsDescription) {
    const OwnedOffscreen source = NoiseOffscreen(32, 10, 25);
    const OwnedInstance writer = Open(kExporterType, "zvif"_cc);
    const Data file = Exported(writer, source);
    // The data atom takes 8 + 1000 bytes and the description atom 8 + 86, which makes 1102.
    ASSERT_EQ(file.size(), 1102u);
    EXPECT_EQ(Data(file.begin(), file.begin() + 8), (Data{0, 0, 0x03, 0xF0, 'i', 'd', 'a', 't'}));
    EXPECT_EQ(Data(file.begin() + 8, file.begin() + 1008), RowBytesOf(source->pixMap));
    const Data descAtom = Atom("idsc", StoredDesc(10, 25, 32, 1000));
    EXPECT_EQ(Data(file.begin() + 1008, file.begin() + 1016), Data(descAtom.begin(), descAtom.begin() + 8));
    const Importer reader("zvif"_cc, file);
    const OwnedDesc desc = reader.Desc();
    EXPECT_EQ(desc->codecType, "raw "_cc);
    EXPECT_EQ(desc->dataSize, 1000);

    // A grey profile does not go with colour pixels.
    const OwnedHandle grey = HandleOf(MakeProfile(3144, "GRAY"_cc));
    ASSERT_OK(Call(writer, exporter::SetColorProfile, grey.Get()));
    // The export succeeds and equals the file written without a profile, so a mismatch drops the
    // profile and changes nothing else.
    EXPECT_EQ(Exported(writer, source), file);
}

// The copy takes the buffer that it can have.
TEST_F(Zvif, APassThroughCopiesInSmallerPiecesWhenMemoryIsShort) {
    const OwnedOffscreen source = NoiseOffscreen(32, 175, 100);  // 70000 bytes of 'raw ' data
    const OwnedInstance writer = Open(kExporterType, "zvif"_cc);
    const Data file = Exported(writer, source);
    const Importer reader("zvif"_cc, file);
    const OwnedInstance again = Open(kExporterType, "zvif"_cc);
    ASSERT_OK(Call(again, exporter::SetInputImporter, reader.instance.Get()));
    FileSpec out;
    ASSERT_OK(HostFileSpecFromPath(TempPath("out.zvif"), &out));
    ASSERT_OK(Call(again, exporter::SetOutputFile, &out));
    // With 30000 bytes above current use, the 70000 bytes of data can't be held at once. The setup
    // comes before the limit and the limit is lifted before the result is read, so it bears on
    // RunExport alone.
    HostTestControls().memoryLimit = HostLiveCounts().bytes + 30000;
    ASSERT_OK(Call(again, exporter::RunExport, nullptr));
    HostTestControls().memoryLimit = kUnlimitedMemory;
    const Data copy = ReadFile(out.path.data());
    const Data data = Atom("idat", Bytes(file).subspan(8, 70000));
    // std::equal steps back through the copy for the whole length of the data, so a shorter copy
    // would be read past its beginning.
    ASSERT_GT(copy.size(), data.size());
    EXPECT_TRUE(std::equal(data.rbegin(), data.rend(), copy.rbegin()));
}

// A stored description may have room behind it, which the description does not count. A picture holds the
// description alone, followed by the data.
TEST_F(Zvif, APaddedDescriptionPassesIntoAPictureWithoutItsPadding) {
    const Image image = Gradient(24, 16);
    const Data jpeg = WriteJPEG(image);
    // The record counts 86 bytes while the atom's payload has 96. If the ten bytes of 0xEE were
    // taken along, a picture's reader would meet them where the JPEG data should begin.
    const Data padded = Joined({StoredDesc(24, 16, 24, jpeg.size(), 86, "jpeg"), Data(10, 0xEE)});
    const Importer reader("zvif"_cc, Joined({Atom("idsc", padded), Atom("idat", jpeg)}));
    const OwnedInstance writer = Open(kExporterType, "PICT"_cc);
    ASSERT_OK(Call(writer, exporter::SetInputImporter, reader.instance.Get()));
    const Data file = Exported(writer);
    const Data run(10, 0xEE);
    EXPECT_EQ(std::search(file.begin(), file.end(), run.begin(), run.end()), file.end());

    // A picture file starts with 512 bytes that are not part of the picture itself.
    const OwnedHandle picture = HandleOf(Bytes(file).subspan(512));
    const OwnedOffscreen played = NewOffscreen(32, 24, 16);
    const PortScope scope(played);
    ASSERT_OK(HostDrawPlayPicture(picture, HostRect::OfSize(24, 16)));
    EXPECT_TRUE(SameImage(ImageOf(played->pixMap), ReadJPEG(jpeg)));
}

// Pictures are drawn, not passed through; and an input that could pass through is compressed again when
// the settings say so.
TEST_F(Zvif, OnlyCompressedDataOtherThanPicturesPassesThrough) {
    const Data jpeg = WriteJPEG(Gradient(16, 16));
    for (const FourCC subtype : {"zvif"_cc, "PICT"_cc}) {
        SCOPED_TRACE(subtype == "zvif"_cc ? "zvif" : "PICT");
        const OwnedInstance writer = Open(kExporterType, subtype);
        const OwnedHandle picture = HandleOf(Data(64));
        const OwnedDesc desc = NewDesc({.codecType = "pcvs"_cc, .width = 4, .height = 4, .depth = 24});
        bool passes = true;
        // This input is just asked about and then replaced by the importer below, so its 64 zero
        // bytes need not form a real picture.
        ASSERT_OK(Call(writer, exporter::SetInputHandle, picture.Get(), desc.Get()));
        ASSERT_OK(Call(writer, exporter::CanPassThrough, &passes));
        EXPECT_FALSE(passes);

        const Importer source("JPEG"_cc, jpeg);
        ASSERT_OK(Call(writer, exporter::SetInputImporter, source.instance.Get()));
        ASSERT_OK(Call(writer, exporter::CanPassThrough, &passes));
        EXPECT_TRUE(passes);
        const auto holdsTheJPEGData = [&](const Data& file) {
            // The 200 bytes after the two-byte start marker serve as a fingerprint: finding them
            // shows that the JPEG stream was copied and not encoded again.
            const Bytes part = Bytes(jpeg).subspan(2, 200);
            return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
        };
        EXPECT_TRUE(holdsTheJPEGData(Exported(writer)));
        ASSERT_OK(Call(writer, exporter::SetNoRecompress, false));
        EXPECT_FALSE(holdsTheJPEGData(Exported(writer)));
    }
}

TEST_F(Zvif, SettingsThatCannotBeKeptAreAnError) {
    const OwnedInstance writer = Open(kExporterType, "zvif"_cc);
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    // Armed after GetSettings has made its container, so that the failure falls in SetSettings. It
    // is disarmed before the text is read, so the last check sees the writer's state and not
    // another failed allocation.
    HostTestControls().failedAllocation.Arm(1);
    EXPECT_EQ(Call(writer, exporter::SetSettings, settings.Get()), kOutOfMemory);
    HostTestControls().failedAllocation.Arm(0);
    EXPECT_EQ(SettingsTextOf(writer, exporter::SettingsText), "Don't recompress\r");
}

}  // namespace
}  // namespace zv::test
