/*
 * Exports test images through the TIFF exporter and codec and reads the files back with libtiff,
 * so that an independent reader judges the writer. TIFFReader feeds libtiff from a byte array in
 * memory, and its Rows are compared with what StoredRows derives from the source pixels. The
 * fixture opens a new exporter for each test; depth, compression, byte order and metadata set on
 * it stay in force for the exports that follow within that test. Where exact offsets matter, the
 * directory is walked by hand instead.
 */
#include <cstring>
#include <map>

#include <tiffio.h>

#include "frame/bytes/reader.h"
#include "frame/pixel_rows.h"
#include "frame/settings.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

using testing::ElementsAre;

constexpr FourCC kTIFF = "tiff"_cc;

// libtiff, reading a file in memory.
class TIFFReader {
public:
    // Keeps a reference to the file, which must outlive the reader. Opening already calls Read and
    // Seek through `this`; it happens in the body, when file_ and at_ have their values. The "m"
    // in the mode turns memory mapping off. If libtiff rejects the file, tiff_ is null, which the
    // tests check through the conversion to TIFF*.
    explicit TIFFReader(const Data& file) : file_(file) {
        tiff_ = TIFFClientOpen("memory", "rm", this, Read, Write, Seek, Close, Size, Map, Unmap);
    }
    ~TIFFReader() {
        if (tiff_) TIFFClose(tiff_);
    }

    TIFF* operator->() const { return tiff_; }
    operator TIFF*() const { return tiff_; }

    // TIFFGetField is variadic and writes through the pointer without knowing its type, so the
    // variable must have the width libtiff uses for the tag: 32 bits for the image size, 16 for
    // compression or photometric. Hence the two methods. A tag that libtiff does not report gives
    // 0.
    uint32_t Field32(ttag_t tag) const {
        uint32_t value = 0;
        TIFFGetField(tiff_, tag, &value);
        return value;
    }
    uint16_t Field16(ttag_t tag) const {
        uint16_t value = 0;
        TIFFGetField(tiff_, tag, &value);
        return value;
    }

    // The rows as stored, with 16-bit samples in the machine's order.
    Data Rows() const {
        // The size of one decoded row in bytes, which is also the distance between rows in the
        // result, as no padding is added.
        const tmsize_t size = TIFFScanlineSize(tiff_);
        Data rows(size * Field32(TIFFTAG_IMAGELENGTH));
        for (uint32_t y = 0; y < Field32(TIFFTAG_IMAGELENGTH); ++y) {
            // Rows are asked for from the top down, since compressed strips can only be decoded in
            // sequence. A failed row is reported and the loop goes on, leaving that row zero or
            // partly filled.
            if (TIFFReadScanline(tiff_, &rows[y * size], y, 0) != 1) ADD_FAILURE() << "row " << y;
        }
        return rows;
    }

private:
    static TIFFReader& Of(thandle_t handle) { return *static_cast<TIFFReader*>(handle); }
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
        TIFFReader& self = Of(handle);
        // The inner min keeps the unsigned subtraction from wrapping when at_ lies beyond the end:
        // at 10 in a file of 8 bytes, 8 - 8 leaves nothing to copy. Near the end the count is
        // simply shorter than asked.
        const size_t count =
            std::min<size_t>(size, self.file_.size() - std::min(self.file_.size(), self.at_));
        std::memcpy(buffer, self.file_.data() + self.at_, count);
        self.at_ += count;
        return count;
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
    // The new position may lie past the end of the file; Read then delivers nothing.
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        TIFFReader& self = Of(handle);
        self.at_ = whence == SEEK_SET   ? offset
                   : whence == SEEK_CUR ? self.at_ + offset
                                        : self.file_.size() + offset;
        return self.at_;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return Of(handle).file_.size(); }
    // Returning 0 declines the mapping, so libtiff goes through Read and Seek.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    const Data& file_;
    size_t at_ = 0;
    TIFF* tiff_ = nullptr;
};

// What the file must hold of a source's rows: RGB without the spare byte, alpha last, 16-bit samples as
// numbers.
Data StoredRows(const PixMap& map, PixelFormat format) {
    // Source pixels have their alpha or spare sample first and their 16-bit samples big-endian.
    // The four bytes 80 10 20 30 become 10 20 30 for format 24 and 10 20 30 80 for format 32.
    const Data source = RowBytesOf(map);
    Data rows;
    // Appends one 16-bit sample in the machine's own order, because libtiff swaps samples to that
    // order while reading, whatever the order of the file.
    const auto wide = [&](size_t at) {
        const uint16_t value = LoadBig<uint16_t>(&source[at]);
        rows.insert(rows.end(), reinterpret_cast<const uint8_t*>(&value),
                    reinterpret_cast<const uint8_t*>(&value) + 2);
    };
    if (format == 24 || format == 32) {
        for (size_t at = 0; at < source.size(); at += 4) {
            rows.insert(rows.end(), source.data() + at + 1, source.data() + at + 4);
            if (format == 32) rows.push_back(source[at]);
        }
    } else if (format == kARGB64 || format == kAlphaGrey16) {
        const size_t size = format == kARGB64 ? 8 : 4;
        for (size_t at = 0; at < source.size(); at += size) {
            // Starts at the second sample and appends the first one last, which moves alpha behind
            // the colours or the grey.
            for (size_t sample = 2; sample < size; sample += 2) wide(at + sample);
            wide(at);
        }
    } else if (format == kGrey16 || format == kRGB48) {
        for (size_t at = 0; at < source.size(); at += 2) wide(at);
    } else {
        rows = source;
    }
    return rows;
}

class TIFFWriting : public HostTest {
protected:
    void SetByteOrder(uint8_t order) {
        OwnedContainer settings;
        // Fetches the complete settings, changes the one atom and sends them back, so the depth
        // and compression already chosen survive.
        Must(Call(writer, exporter::GetSettings, settings.Out()));
        Must(AtomNode(settings).Child(kVideoAtom).SetU8("tife"_cc, order));
        Must(Call(writer, exporter::SetSettings, settings));
    }

    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    OwnedInstance writer = Open(kExporterType, "TIFF"_cc);
};

TEST_F(TIFFWriting, EveryFormatByteOrderAndCompressionReadsBackExactly) {
    for (const PixelFormat format :
         {1u, 2u, 4u, 8u, 24u, 32u, 33u, 34u, 36u, 40u, kGrey16, kAlphaGrey16, kRGB48, kARGB64}) {
        // An odd width makes the rows of the shallow formats end within a byte: 37 one-bit pixels
        // fill four bytes and five bits of a fifth.
        const OwnedOffscreen source = NoiseOffscreen(format, 37, 21);
        const Data wanted = StoredRows(source->pixMap, format);
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, DepthOfFormat(format)));
        for (const uint8_t order : {0, 1}) {
            for (const uint32_t compression : {1u, 32773u}) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", order " << int(order)
                                                << ", compression " << compression);
                SetByteOrder(order);
                ASSERT_OK(Call(writer, exporter::SetCompression, compression));
                const Data file = Exported(writer, source);
                ASSERT_EQ(file[0], order ? 'I' : 'M');
                const TIFFReader tiff(file);
                ASSERT_TRUE(tiff);
                // Bits per pixel over samples per pixel gives the sample size: 48 / 3 and 64 / 4
                // are both 16, while 32 / 4 is 8. Files with 16-bit samples are written
                // uncompressed even when PackBits is chosen. The max keeps a missing samples tag
                // from causing a division by zero.
                const bool isWide = HostImgPixelFormatDepth(format) /
                                        std::max<int>(1, tiff.Field16(TIFFTAG_SAMPLESPERPIXEL)) ==
                                    16;
                EXPECT_EQ(tiff.Field16(TIFFTAG_COMPRESSION), isWide ? 1 : compression);
                EXPECT_EQ(tiff.Rows(), wanted);
                uint16_t extras = 0;
                uint16_t* kinds = nullptr;
                TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
                // `kinds` may be read only when there are extra samples, so the count is tested
                // first. Unassociated alpha means that the colours are stored straight, not
                // multiplied by it.
                EXPECT_EQ(extras != 0 && kinds[0] == EXTRASAMPLE_UNASSALPHA,
                          format == 32 || format == kARGB64 || format == kAlphaGrey16);
            }
        }
    }
}

// Metadata that asks for associated alpha has the host's straight colours premultiplied by it: colour x alpha
// / top, rounded.
TEST_F(TIFFWriting, AssociatedAlphaIsWrittenWithItsColoursPremultiplied) {
    OwnedUserData metadata;
    ASSERT_OK(HostUserDataNew(metadata.Out()));
    ASSERT_OK(HostUserDataAdd(metadata, Data{0, 0, 1, 2}, "almo"_cc));
    // The list stays with the exporter, so it applies to the three formats below.
    ASSERT_OK(Call(writer, exporter::SetMetadataList, metadata.Get()));
    for (const PixelFormat format : {32u, kAlphaGrey16, kARGB64}) {
        SCOPED_TRACE(format);
        const OwnedOffscreen source = NoiseOffscreen(format, 23, 9);
        const size_t bytes = format == 32 ? 1 : 2;
        const size_t pixelBytes = size_t(HostImgPixelFormatDepth(format)) / 8;
        // The largest sample value, 255 or 65535. Even 65535 x 65535 + 32767 = 4294868992 still
        // fits the 32 bits used for the product below.
        const uint32_t top = (1u << (8 * bytes)) - 1;
        const OwnedOffscreen premultiplied = NewOffscreen(format, 23, 9);
        for (int y = 0; y < 9; ++y) {
            const uint8_t* from = RowsOf(source->pixMap)[y];
            uint8_t* to = RowsOf(premultiplied->pixMap)[y];
            for (size_t at = 0; at < 23 * pixelBytes; at += bytes) {
                const auto get = [&](size_t offset) -> uint32_t {
                    return bytes == 1 ? from[offset] : LoadBig<uint16_t>(from + offset);
                };
                // The offset of the pixel's first sample, its alpha: with 4 bytes a pixel, offset
                // 7 belongs to the pixel at 4.
                const size_t pixel = at / pixelBytes * pixelBytes;
                // Alpha itself is copied. A colour of 200 under an alpha of 128 gives (25600 +
                // 127) / 255 = 100; adding half of the top value makes the integer division round
                // to nearest.
                const uint32_t value = at == pixel ? get(at) : (get(at) * get(pixel) + top / 2) / top;
                if (bytes == 1) {
                    to[at] = static_cast<uint8_t>(value);
                } else {
                    StoreBig(to + at, static_cast<uint16_t>(value));
                }
            }
        }
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, DepthOfFormat(format)));
        const Data file = Exported(writer, source);
        const TIFFReader tiff(file);
        ASSERT_TRUE(tiff);
        EXPECT_EQ(tiff.Rows(), StoredRows(premultiplied->pixMap, format));
        uint16_t extras = 0;
        uint16_t* kinds = nullptr;
        TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
        // Ends the test if there is no extra sample, as kinds[0] is read next.
        ASSERT_EQ(extras, 1);
        EXPECT_EQ(kinds[0], EXTRASAMPLE_ASSOCALPHA);
    }
}

TEST_F(TIFFWriting, IndexedImagesCarryTheirColourMap) {
    const OwnedOffscreen source = NoiseOffscreen(4, 5, 3);
    // Four bits a pixel call for 16 map entries. They are compared with the host's own table for
    // that depth, all 16 bits of each component.
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 4));
    const Data file = Exported(writer, source);
    const TIFFReader tiff(file);
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue), 1);
    EXPECT_EQ(tiff.Field16(TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_PALETTE);
    OwnedColorTable table;
    Must(HostDrawGetColorTable(4, table.Out()));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((HostRGB{red[i], green[i], blue[i]}), table->entries[i].rgb) << i;
    }
}

// 300 row bytes: 27 rows a strip, and a last strip of 19.
TEST_F(TIFFWriting, StripsHoldAboutEightKilobytes) {
    // Without compression the byte counts follow from the rows alone: 27 rows make 8100 bytes, and
    // a 28th would make 8400. Three such strips cover 81 of the 100 rows, which leaves 19 x 300 =
    // 5700 bytes.
    ASSERT_OK(Call(writer, exporter::SetCompression, 1));
    const Data file = Exported(writer, NoiseOffscreen(24, 100, 100));
    const TIFFReader tiff(file);
    EXPECT_EQ(tiff.Field32(TIFFTAG_ROWSPERSTRIP), 27u);
    uint64_t* counts = nullptr;
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts), 1);
    // Must hold before four counts are copied from libtiff's array.
    ASSERT_EQ(TIFFNumberOfStrips(tiff), 4u);
    EXPECT_THAT(std::vector<uint64_t>(counts, counts + 4), ElementsAre(8100, 8100, 8100, 5700));
}

// Each directory and value starts on an even offset, the values in entry order behind their directory.
TEST_F(TIFFWriting, TheLayoutPutsValuesBehindTheirDirectory) {
    ASSERT_OK(Call(writer, exporter::SetCompression, 1));
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 40));
    const Data file = Exported(writer, NoiseOffscreen(40, 2, 2));
    ByteReader reader(file);
    EXPECT_EQ(reader.U32(), 0x4D4D002Au);
    EXPECT_EQ(reader.U32(), 8u);
    // The size comes from a 2-byte count, 17 entries of 12 bytes and a 4-byte link. Behind the
    // 8-byte header, the first value thus lands at 218.
    ASSERT_EQ(reader.U16(), 17);  // 210 bytes of directory
    std::map<uint16_t, uint32_t> values;
    for (int i = 0; i < 17; ++i) {
        const uint16_t tag = reader.U16();
        // Passes the type and the count. The field is read as four bytes, which suits the tags
        // checked below, as they hold offsets or 32-bit values; a lone SHORT would appear in the
        // upper half.
        reader.Skip(6);
        values[tag] = reader.U32();
    }
    EXPECT_EQ(reader.U32(), 0u);
    // "Zarvenite 1.0" and its 0 byte take 14.
    EXPECT_EQ(values[282], 218u);
    EXPECT_EQ(values[283], 226u);
    EXPECT_EQ(values[305], 234u);
    EXPECT_EQ(values[306], 248u);
    EXPECT_EQ(values[316], 268u);
    EXPECT_EQ(values[273], 274u);
    EXPECT_EQ(values[279], 4u);
    EXPECT_EQ(file.size(), 278u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[234]), 13), "Zarvenite 1.0");
}

// Compresses one image through the host, either into a buffer large enough for the whole file or
// into one of 1000 bytes that is emptied through a hook. Returns the complete file in both cases.
Data CompressThroughHost(const PixMap& map, bool unloads) {
    Data flushed;
    // Captures nothing, so that it converts to a plain function pointer; the output is reached
    // through refCon. A call without bytes is accepted with a count of 0 and adds nothing.
    const auto unload = [](const uint8_t* bytes, int32_t count, void* refCon) {
        auto& out = *static_cast<Data*>(refCon);
        if (!bytes) return count == 0 ? kOk : kBadParameter;
        out.insert(out.end(), bytes, bytes + count);
        return kOk;
    };
    const CompressRequest request{.source = &map,
                                  .sourceRect = map.frameRect,
                                  .depth = 24,
                                  .codecType = kTIFF,
                                  .dataFlush = unloads ? DataFlushHook{unload, &flushed} : DataFlushHook{}};
    OwnedDesc desc = NewDesc({});
    Data buffer(unloads ? 1000 : 1 << 20);
    Must(HostImgCompressEx(request, desc, buffer));
    // The buffer is larger than the file, so it is cut to the size that the description reports.
    if (!unloads) buffer.resize(desc->dataSize);
    return unloads ? flushed : buffer;
}

TEST_F(TIFFWriting, PackBitsFilesAreTheSameWithAndWithoutAnUnloadingProcedure) {
    // 90 x 70 pixels of three bytes are 18900 bytes of noise, far more than the small buffer holds
    // at once.
    const OwnedOffscreen source = NoiseOffscreen(24, 90, 70);
    const Data whole = CompressThroughHost(source->pixMap, false);
    EXPECT_EQ(CompressThroughHost(source->pixMap, true), whole);
    const TIFFReader tiff(whole);
    // No settings were loaded, so this is the codec's default compression.
    EXPECT_EQ(tiff.Field16(TIFFTAG_COMPRESSION), COMPRESSION_PACKBITS);
    EXPECT_EQ(tiff.Rows(), StoredRows(source->pixMap, 24));
}

// The usual allowance would be a byte short for every row of nine 1-bit pixels that do not pack.
TEST_F(TIFFWriting, TheLargestOutputFitsTheBufferThatTheHostSizes) {
    // Nine 1-bit pixels fill two bytes, while the usual sum (9 + 3) >> 3 counts one; 3000 rows
    // multiply the difference.
    const OwnedOffscreen source = NoiseOffscreen(1, 9, 3000);
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 1));
    const Data file = Exported(writer, source);
    const TIFFReader tiff(file);
    EXPECT_EQ(tiff.Rows(), StoredRows(source->pixMap, 1));
}

TEST_F(TIFFWriting, AThumbnailFollowsAsASecondDirectory) {
    // Without a limit the longer side becomes 160. A limit of 200 gives 200 x 100, an image
    // smaller than its limit is not enlarged, and 2 x 160 / 3000, which rounds to nothing, is kept
    // at one row.
    for (const auto& [width, height, limit, wanted] : {std::tuple{1000, 500, 0, HostRect::OfSize(160, 80)},
                                                       {1000, 500, 200, HostRect::OfSize(200, 100)},
                                                       {100, 80, 160, HostRect::OfSize(100, 80)},
                                                       {3000, 2, 0, HostRect::OfSize(160, 1)}}) {
        ASSERT_OK(Call(writer, exporter::SetThumbnail, true, limit, 0));
        const OwnedOffscreen source = OffscreenOf(Gradient(width, height), 24);
        const Data file = Exported(writer, source);
        const TIFFReader tiff(file);
        // libtiff counts directories from 0, so this selects the second one.
        ASSERT_EQ(TIFFSetDirectory(tiff, 1), 1);
        EXPECT_EQ(tiff.Field32(TIFFTAG_IMAGEWIDTH), uint32_t(wanted.Width())) << width << "x" << height;
        EXPECT_EQ(tiff.Field32(TIFFTAG_IMAGELENGTH), uint32_t(wanted.Height()));
        EXPECT_EQ(tiff.Field32(TIFFTAG_SUBFILETYPE), 1u);
        // This size is stored unscaled, so pixels can be compared directly. With 100 pixels a row,
        // the one at (1, 1) is number 101, and its red byte is at 303.
        if (width == 100) {
            const Data rows = tiff.Rows();
            const Image image = Gradient(100, 80);
            EXPECT_EQ(rows[3 * 101], image.At(1, 1) >> 16 & 0xFF);
        }
    }
}

TEST_F(TIFFWriting, ExifMakesTheFileUncompressedRGB) {
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 32));
    ASSERT_OK(Call(writer, exporter::SetCompression, 32773));
    // Turning Exif on replaces the depth and compression chosen above, 32 and PackBits, with 24
    // and none.
    ASSERT_OK(Call(writer, exporter::SetExif, true));
    uint32_t depth = 0;
    uint32_t compression = 0;
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    ASSERT_OK(Call(writer, exporter::GetCompression, &compression));
    EXPECT_EQ(std::pair(depth, compression), std::pair(24u, 1u));
    // While Exif is on, another valid depth is accepted but has no effect on what is reported. An
    // unsupported depth or compression is still an error.
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 8));
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 16), kBadParameter);
    EXPECT_EQ(Call(writer, exporter::SetCompression, 5), kBadParameter);
}

TEST_F(TIFFWriting, SettingsAndTheirText) {
    EXPECT_EQ(Text(), "Depth: Best Depth\rBig-endian (\"MM\")\rCompression: PackBits\r");
    SetByteOrder(1);
    ASSERT_OK(Call(writer, exporter::SetCompression, 1));
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 40));
    EXPECT_EQ(Text(), "Depth: 256 Greys\rLittle-endian (\"II\")\rCompression: None\r");

    // A thumbnail atom of another size is passed over.
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    Must(AtomNode(settings).Child(kVideoAtom).SetData("thum"_cc, Data(11, 1)));
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    // Starts at -1 so that the 0 must come from the call. The rejected atom is filled with ones,
    // which would have shown up as another height.
    int32_t height = -1;
    ASSERT_OK(Call(writer, exporter::GetThumbnail, nullptr, nullptr, &height));
    EXPECT_EQ(height, 0);
    // Single outputs may be null, but not all three.
    EXPECT_EQ(Call(writer, exporter::GetThumbnail, nullptr, nullptr, nullptr), kBadParameter);
}

TEST_F(TIFFWriting, TheDialogStoresOnOk) {
    // These inputs are queued before the dialog opens and are consumed in this order once it runs.
    // Item 3 is the depth menu, 4 the little-endian box and 6 the compression menu.
    Choose(3, 10);  // Millions of Colours
    Click(4);
    Choose(6, 1);
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    EXPECT_EQ(Text(), "Depth: Millions of Colours\rLittle-endian (\"II\")\rCompression: None\r");
    // The box is switched again but the dialog is cancelled, so the text must stay as the first
    // run left it.
    Click(4);
    Click(kCancelItem);
    EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr), kUserCancelled);
    EXPECT_EQ(Text(), "Depth: Millions of Colours\rLittle-endian (\"II\")\rCompression: None\r");
}

}  // namespace
}  // namespace zv::test
