#include <cstring>
#include <map>

#include <tiffio.h>

#include "frame/host/data.h"
#include "frame/host/math.h"
#include "tests/support/file_builder.h"
#include "tests/support/images.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

constexpr FourCC kImporter = "TIFF"_cc;

// What libtiff is asked to write, and how.
struct Kind {
    std::string name;
    uint16_t samples;
    uint16_t bits;
    uint16_t photometric;
    uint16_t alpha =
        EXTRASAMPLE_UNASSALPHA;  // the first sample beyond the colour; any later one is unspecified

    // Grey, palette and RGB draw the first sample beyond the colour as alpha.
    int ColourSamples() const {
        return photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    }
    bool HasAlpha() const { return samples > ColourSamples(); }
    bool IsAssociated() const { return HasAlpha() && alpha == EXTRASAMPLE_ASSOCALPHA; }
};

struct Coding {
    std::string name;
    uint16_t compression = COMPRESSION_NONE;
    bool isLittleEndian = false;
    uint32_t rowsPerStrip = 5;
    uint32_t tileSize = 0;
    bool isPlanar = false;
    uint16_t predictor = 1;
    uint32_t group3Options = 0;
    bool reversesBits = false;
};

// Samples that change in every row, with runs, so that every coding has something to do.
uint32_t SampleAt(int x, int y, int s, int bits) {
    const uint32_t top = (1u << bits) - 1;
    const uint32_t value =
        (x / 3 + y * 7 + s * 5) % 11 == 0 ? top : uint32_t(x * 13 + y * 29 + s * 71) * 2654435761u >> 7;
    return (x + y) % 9 < 3 ? (y + s) % 2 * top : value & top;
}

uint8_t High(uint32_t sample, int bits) {
    return bits == 16 ? sample >> 8 : bits == 8 ? sample : sample * (255 / ((1u << bits) - 1));
}

// A colour premultiplied by its alpha, straight: colour x top / alpha, rounded and at most top.
uint32_t Straight(uint32_t colour, uint32_t alpha, uint32_t top) {
    return alpha == 0 ? colour : std::min(top, (colour * top + alpha / 2) / alpha);
}

// The pixels that a reader must make of the samples.
Image Expected(const Kind& kind, int width, int height, const std::vector<uint16_t>& palette) {
    const uint32_t top = (1u << kind.bits) - 1;
    return MakeImage(width, height, [&](int x, int y) {
        const auto at = [&](int s) { return SampleAt(x, y, s, kind.bits); };
        const auto high = [&](int s) { return High(at(s), kind.bits); };
        // A colour with alpha, as 8 bits: straight where the two are associated, from 16 bits where the file
        // has them.
        const auto colour = [&](uint32_t value) {
            if (!kind.IsAssociated()) return uint32_t{High(value, kind.bits)};
            const uint32_t alpha = at(kind.ColourSamples());
            if (kind.bits == 16) return uint32_t{High(Straight(value, alpha, top), 16)};
            return Straight(High(value, kind.bits), High(alpha, kind.bits), 255);
        };
        switch (kind.photometric) {
            case PHOTOMETRIC_MINISWHITE: {
                const uint32_t grey = colour(top - at(0));
                return Pixel(grey, grey, grey, kind.HasAlpha() ? high(1) : 255);
            }
            case PHOTOMETRIC_MINISBLACK:
                return Pixel(colour(at(0)), colour(at(0)), colour(at(0)), kind.HasAlpha() ? high(1) : 255);
            case PHOTOMETRIC_PALETTE: {
                const size_t n = size_t{1} << kind.bits;
                const uint32_t i = at(0);
                return Pixel(palette[i] >> 8, palette[n + i] >> 8, palette[2 * n + i] >> 8);
            }
            case PHOTOMETRIC_SEPARATED: {
                const auto light = [&](int s) { return std::max<int>(255 - high(s), high(3)) - high(3); };
                return Pixel(light(0), light(1), light(2));
            }
            default:
                return Pixel(colour(at(0)), colour(at(1)), colour(at(2)), kind.HasAlpha() ? high(3) : 255);
        }
    });
}

// Packs the samples of a row, or of one plane of it, as TIFF stores them, 16-bit ones in the machine's order.
Data PackRow(const Kind& kind, int width, int y, int firstSample, int samples) {
    Data row((size_t(width) * samples * kind.bits + 7) / 8);
    size_t bit = 0;
    for (int x = 0; x < width; ++x) {
        for (int s = firstSample; s < firstSample + samples; ++s) {
            const uint32_t sample = SampleAt(x, y, s, kind.bits);
            if (kind.bits == 16) {
                const uint16_t value = static_cast<uint16_t>(sample);
                std::memcpy(&row[bit / 8], &value, 2);
            } else {
                for (int b = kind.bits - 1; b >= 0; --b, ++bit)
                    row[bit / 8] |= (sample >> b & 1) << (7 - bit % 8);
                continue;
            }
            bit += 16;
        }
    }
    return row;
}

Data WriteWithLibtiff(const std::string& path, const Kind& kind, const Coding& coding, int width, int height,
                      std::vector<uint16_t>* palette) {
    TIFF* tiff = TIFFOpen(path.c_str(), coding.isLittleEndian ? "wl" : "wb");
    if (!tiff) throw std::runtime_error("libtiff cannot write " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, coding.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, coding.isPlanar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (coding.predictor != 1) TIFFSetField(tiff, TIFFTAG_PREDICTOR, coding.predictor);
    if (coding.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, coding.group3Options);
    if (coding.reversesBits) TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    if (kind.samples > kind.ColourSamples()) {
        std::vector<uint16_t> extras(kind.samples - kind.ColourSamples(), EXTRASAMPLE_UNSPECIFIED);
        extras[0] = kind.alpha;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(extras.size()), extras.data());
    }
    if (kind.photometric == PHOTOMETRIC_PALETTE) {
        const size_t n = size_t{1} << kind.bits;
        palette->resize(3 * n);
        for (size_t i = 0; i < 3 * n; ++i) (*palette)[i] = static_cast<uint16_t>(i * 40503u);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, palette->data(), palette->data() + n, palette->data() + 2 * n);
    }
    const int planes = coding.isPlanar ? kind.samples : 1;
    const int perPlane = coding.isPlanar ? 1 : kind.samples;
    if (coding.tileSize != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, coding.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, coding.tileSize);
        const tmsize_t tileBytes = TIFFTileSize(tiff);
        const size_t rowBytes = tileBytes / coding.tileSize;
        for (int plane = 0; plane < planes; ++plane) {
            for (uint32_t top = 0; top < uint32_t(height); top += coding.tileSize) {
                for (uint32_t left = 0; left < uint32_t(width); left += coding.tileSize) {
                    Data tile(tileBytes);
                    for (uint32_t y = 0; y < coding.tileSize && top + y < uint32_t(height); ++y) {
                        // Whole rows packed, then cut: every tile width here is a multiple of 8 samples.
                        const Data row = PackRow(kind, width, top + y, plane * perPlane, perPlane);
                        const size_t from = left * perPlane * kind.bits / 8;
                        std::memcpy(&tile[y * rowBytes], &row[from], std::min(rowBytes, row.size() - from));
                    }
                    TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, plane), tile.data(),
                                         tileBytes);
                }
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, coding.rowsPerStrip);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < height; ++y) {
                Data row = PackRow(kind, width, y, plane * perPlane, perPlane);
                TIFFWriteScanline(tiff, row.data(), y, plane);
            }
        }
    }
    TIFFClose(tiff);
    return ReadFile(path);
}

class TIFFReading : public HostTest {};

const Kind kKinds[] = {
    {"bilevel, white is zero", 1, 1, PHOTOMETRIC_MINISWHITE},
    {"bilevel, black is zero", 1, 1, PHOTOMETRIC_MINISBLACK},
    {"4-bit grey", 1, 4, PHOTOMETRIC_MINISBLACK},
    {"8-bit grey, white is zero", 1, 8, PHOTOMETRIC_MINISWHITE},
    {"16-bit grey", 1, 16, PHOTOMETRIC_MINISBLACK},
    {"2-bit grey with alpha", 2, 2, PHOTOMETRIC_MINISWHITE},
    {"8-bit grey with alpha", 2, 8, PHOTOMETRIC_MINISBLACK},
    {"16-bit grey with alpha", 2, 16, PHOTOMETRIC_MINISBLACK},
    {"4-bit palette", 1, 4, PHOTOMETRIC_PALETTE},
    {"8-bit palette", 1, 8, PHOTOMETRIC_PALETTE},
    {"4-bit RGB", 3, 4, PHOTOMETRIC_RGB},
    {"RGB", 3, 8, PHOTOMETRIC_RGB},
    {"RGBA", 4, 8, PHOTOMETRIC_RGB},
    {"16-bit RGB", 3, 16, PHOTOMETRIC_RGB},
    {"16-bit RGBA", 4, 16, PHOTOMETRIC_RGB},
    {"CMYK", 4, 8, PHOTOMETRIC_SEPARATED},
    // Samples that are not drawn, after the alpha: the first sample beyond the colour is the alpha, of either
    // kind.
    {"4-bit grey, alpha and two more", 4, 4, PHOTOMETRIC_MINISWHITE},
    {"RGB, associated alpha and one more", 5, 8, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
    {"16-bit RGBA and one more", 5, 16, PHOTOMETRIC_RGB},
    // Associated alpha: the colours are premultiplied by it, and drawn straight.
    {"RGBA, associated", 4, 8, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
    {"4-bit RGBA, associated", 4, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
    {"16-bit RGBA, associated", 4, 16, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
    {"2-bit grey with associated alpha", 2, 2, PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_ASSOCALPHA},
    {"8-bit grey with associated alpha", 2, 8, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA},
    {"16-bit grey with associated alpha", 2, 16, PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_ASSOCALPHA},
};

std::vector<Coding> CodingsOf(const Kind& kind) {
    std::vector<Coding> codings{
        {"none"},
        {"none, little-endian, one strip", COMPRESSION_NONE, true, 1000},
        {"LZW", COMPRESSION_LZW},
        {"LZW, tiles of 16", COMPRESSION_LZW, true, 0, 16},
        {"none, tiles of 32", COMPRESSION_NONE, false, 0, 32},
    };
    if (kind.bits < 16) codings.push_back({"PackBits", COMPRESSION_PACKBITS, true, 3});
    if (kind.bits >= 8) {
        codings.push_back({"LZW with predictor", COMPRESSION_LZW, false, 4, 0, false, 2});
        codings.push_back({"LZW with predictor, little-endian", COMPRESSION_LZW, true, 7, 0, false, 2});
    }
    if (kind.samples > 1 && kind.bits <= 8 && kind.photometric != PHOTOMETRIC_PALETTE) {
        codings.push_back({"separate planes", COMPRESSION_NONE, false, 6, 0, true});
        codings.push_back({"separate planes, LZW", COMPRESSION_LZW, true, 9, 0, true});
    }
    if (kind.bits == 1) {
        codings.push_back({"Modified Huffman", COMPRESSION_CCITTRLE, false, 4});
        codings.push_back({"T.4", COMPRESSION_CCITTFAX3, false, 6});
        codings.push_back({"T.4 two-dimensional, filled", COMPRESSION_CCITTFAX3, true, 20, 0, false, 1,
                           GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS});
        codings.push_back({"T.6", COMPRESSION_CCITTFAX4, false, 1000});
        codings.push_back({"T.6, bits reversed", COMPRESSION_CCITTFAX4, true, 8, 0, false, 1, 0, true});
    }
    return codings;
}

// A file gives the same pixels in one band from memory as in the smallest bands through the loading
// procedure, and those are the pixels that were written.
TEST_F(TIFFReading, EveryKindInEveryCodingGivesItsPixels) {
    constexpr int kWidth = 45;
    constexpr int kHeight = 37;
    for (const Kind& kind : kKinds) {
        for (const Coding& coding : CodingsOf(kind)) {
            SCOPED_TRACE(kind.name + ", " + coding.name);
            std::vector<uint16_t> palette;
            const Data file = WriteWithLibtiff(TempPath("in.tif"), kind, coding, kWidth, kHeight, &palette);
            const Image wanted = Expected(kind, kWidth, kHeight, palette);
            ForEachDelivery([&] {
                Image drawn;
                ASSERT_OK(Importer(kImporter, file).Draw(&drawn));
                EXPECT_TRUE(SameImage(drawn, wanted));
            });
        }
    }
}

// Associated alpha comes first in the destination, and the colours after it straight in all 16 bits.
TEST_F(TIFFReading, SixteenBitSamplesReachASixteenBitDestinationWhole) {
    const struct {
        Kind kind;
        PixelFormat destination;
    } cases[] = {
        {{"16-bit RGB", 3, 16, PHOTOMETRIC_RGB}, kRGB48},
        {{"16-bit RGBA, associated", 4, 16, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA}, kARGB64},
        {{"16-bit grey with associated alpha", 2, 16, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA},
         kAlphaGrey16},
    };
    for (const auto& [kind, destination] : cases) {
        SCOPED_TRACE(kind.name);
        const Data file =
            WriteWithLibtiff(TempPath("in.tif"), kind, {"LZW", COMPRESSION_LZW, true}, 9, 4, nullptr);
        const Importer importer(kImporter, file);
        OwnedOffscreen offscreen;
        ASSERT_OK(importer.Draw(offscreen, destination));
        const Data rows = RowBytesOf(offscreen->pixMap);
        const int colours = kind.ColourSamples();
        const int alpha = kind.HasAlpha() ? 1 : 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 9; ++x) {
                const uint8_t* pixel = &rows[(size_t(y) * 9 + x) * 2 * kind.samples];
                const uint32_t a = SampleAt(x, y, colours, 16);
                if (alpha) {
                    EXPECT_EQ(LoadBig<uint16_t>(pixel), a);
                }
                for (int s = 0; s < colours; ++s) {
                    const uint32_t wanted =
                        alpha ? Straight(SampleAt(x, y, s, 16), a, 65535) : SampleAt(x, y, s, 16);
                    EXPECT_EQ(LoadBig<uint16_t>(pixel + 2 * (alpha + s)), wanted);
                }
            }
        }
    }
}

// Drawing with premultiplied black blends the stored colours as they are.
TEST_F(TIFFReading, PremultipliedBlackBlendsTheAssociatedColoursAsStored) {
    for (const Kind& kind :
         {Kind{"RGBA, associated", 4, 8, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
          Kind{"16-bit RGBA, associated", 4, 16, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA}}) {
        SCOPED_TRACE(kind.name);
        const Data file = WriteWithLibtiff(TempPath("in.tif"), kind, {"none"}, 11, 6, nullptr);
        const Importer importer(kImporter, file);
        ASSERT_OK(Call(importer, importer::SetGraphicsMode, GraphicsMode::kPremultipliedBlack));
        // Over the white of the offscreen.
        const Image wanted = MakeImage(11, 6, [&](int x, int y) {
            const uint32_t alpha = High(SampleAt(x, y, 3, kind.bits), kind.bits);
            const auto over = [&](int s) {
                return std::min<uint32_t>(255, High(SampleAt(x, y, s, kind.bits), kind.bits) + 255 - alpha);
            };
            return alpha == 0 ? Pixel(255, 255, 255) : Pixel(over(0), over(1), over(2));
        });
        EXPECT_TRUE(SameImage(importer.Drawn(), wanted, 1));
    }
}

// A directory of entries in order, their values after it.
class TIFFBuilder {
public:
    explicit TIFFBuilder(std::endian order = std::endian::big) : order_(order) {}

    TIFFBuilder& Entry(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
        entries_[tag] = {type, std::move(values), {}, nullptr};
        return *this;
    }
    TIFFBuilder& Short(uint16_t tag, uint32_t value) { return Entry(tag, 3, {value}); }
    TIFFBuilder& Remove(uint16_t tag) {
        entries_.erase(tag);
        return *this;
    }
    TIFFBuilder& Long(uint16_t tag, uint32_t value) { return Entry(tag, 4, {value}); }
    TIFFBuilder& Bytes(uint16_t tag, uint16_t type, const Data& bytes) {
        entries_[tag] = {type, {}, bytes, nullptr};
        return *this;
    }
    TIFFBuilder& Text(uint16_t tag, std::string_view text) {
        Data bytes(text.begin(), text.end());
        bytes.push_back(0);
        return Bytes(tag, 2, bytes);
    }
    // The pixel data, which goes right after the header.
    TIFFBuilder& Pixels(Data pixels) {
        pixels_ = std::move(pixels);
        return *this;
    }
    // A directory that this one points to, as the Exif and GPS directories are.
    TIFFBuilder& Sub(uint16_t tag, const TIFFBuilder& sub) {
        entries_[tag] = {4, {0}, {}, std::make_shared<TIFFBuilder>(sub)};
        return *this;
    }
    // A directory that follows this one.
    TIFFBuilder& Then(const TIFFBuilder& next) {
        next_ = std::make_shared<TIFFBuilder>(next);
        return *this;
    }

    Data Build() const {
        FileBuilder file(order_);
        file.Text(order_ == std::endian::little ? "II" : "MM").U16(42).U32(8).Append(pixels_).PadTo(2);
        file.SetU32(4, static_cast<uint32_t>(file.Size()));
        Write(file);
        return file.Build();
    }

private:
    struct Value {
        uint16_t type;
        std::vector<uint32_t> values;
        Data bytes;
        std::shared_ptr<TIFFBuilder> sub;
    };

    static size_t SizeOf(uint16_t type) {
        return type == 3 ? 2 : type == 4 ? 4 : type == 5 || type == 10 ? 4 : 1;
    }

    void Write(FileBuilder& file) const {
        const size_t start = file.Size();
        const size_t valuesAt = start + 2 + 12 * entries_.size() + 4;
        FileBuilder values(order_);
        std::vector<std::pair<size_t, const TIFFBuilder*>> subs;
        file.U16(static_cast<uint16_t>(entries_.size()));
        for (const auto& [tag, value] : entries_) {
            if (value.sub) subs.emplace_back(file.Size() + 8, value.sub.get());
            FileBuilder data(order_);
            for (const uint32_t v : value.values) {
                if (SizeOf(value.type) == 2)
                    data.U16(static_cast<uint16_t>(v));
                else
                    data.U32(v);
            }
            data.Append(value.bytes);
            const uint32_t count = value.bytes.empty()
                                       ? static_cast<uint32_t>(value.values.size() /
                                                               (value.type == 5 || value.type == 10 ? 2 : 1))
                                       : static_cast<uint32_t>(value.bytes.size() / SizeOf(value.type));
            file.U16(tag).U16(value.type).U32(count);
            const Data bytes = data.Build();
            if (bytes.size() <= 4) {
                file.Append(bytes).Zeros(4 - bytes.size());
            } else {
                file.U32(static_cast<uint32_t>(valuesAt + values.Size()));
                values.Append(bytes).PadTo(2);
            }
        }
        const size_t nextAt = file.Size();
        file.U32(0).Append(values.Build());
        for (const auto& [at, sub] : subs) {
            file.SetU32(at, static_cast<uint32_t>(file.Size()));
            sub->Write(file);
        }
        if (next_) {
            file.SetU32(nextAt, static_cast<uint32_t>(file.Size()));
            next_->Write(file);
        }
    }

    std::endian order_;
    std::map<uint16_t, Value> entries_;
    Data pixels_;
    std::shared_ptr<TIFFBuilder> next_;
};

// An uncompressed 8-bit grey image of 4 x 2 pixels in one strip.
TIFFBuilder Grey(std::endian order = std::endian::big) {
    TIFFBuilder builder(order);
    builder.Pixels({0, 50, 100, 150, 200, 250, 255, 1})
        .Short(256, 4)
        .Short(257, 2)
        .Short(258, 8)
        .Short(262, 1)
        .Long(273, 8)
        .Short(278, 2)
        .Long(279, 8);
    return builder;
}

TEST_F(TIFFReading, DataThatTheFileDoesNotHoldIsBadImageData) {
    Image drawn;
    // A strip that lies past the end of the file, and one whose offset and byte count overflow.
    EXPECT_EQ(Importer(kImporter, Grey().Long(273, 0x7FFF).Build()).Draw(&drawn), kBadImageData);
    EXPECT_EQ(Importer(kImporter, Grey().Long(273, 0xFFFFFFF0).Long(279, 0x20).Build()).Draw(&drawn),
              kBadImageData);
    // Two strips that have one offset and one byte count between them.
    EXPECT_EQ(Importer(kImporter, Grey().Short(278, 1).Build()).Draw(&drawn), kBadImageData);
    // A directory cut short: the importer finds fewer bytes than it needs.
    const Data whole = Grey().Build();
    const OwnedDesc none;
    for (const size_t size : {whole.size() - 10, size_t{20}, size_t{6}}) {
        OwnedDesc desc;
        EXPECT_EQ(Call(Importer(kImporter, Bytes(whole).first(size)), importer::GetImageDesc, desc.Out()),
                  kBadImageData)
            << size;
    }
    ASSERT_OK(Importer(kImporter, whole).Draw(&drawn));
    EXPECT_EQ(drawn.At(3, 1), Pixel(1, 1, 1));
}

TEST_F(TIFFReading, TilesOfNoSizeAreRefused) {
    const auto tiled = [](uint32_t width) {
        return Grey()
            .Pixels(Data(256, 77))
            .Remove(273)
            .Remove(278)
            .Remove(279)
            .Short(322, width)
            .Short(323, 16)
            .Long(324, 8)
            .Long(325, 256)
            .Build();
    };
    EXPECT_EQ(Importer(kImporter, tiled(16)).Drawn().At(3, 1), Pixel(77, 77, 77));
    OwnedDesc desc;
    EXPECT_EQ(Call(Importer(kImporter, tiled(0)), importer::GetImageDesc, desc.Out()), kBadImageData);
}

// Older writers put the offsets and byte counts of tiles in the strip tags, beside the tile size.
TEST_F(TIFFReading, TilesMayLieInTheStripTags) {
    const auto tiled = [](uint16_t offsets, uint16_t counts) {
        Data pixels(512, 77);
        std::fill(pixels.begin() + 256, pixels.end(), 99);
        return Grey()
            .Pixels(pixels)
            .Short(256, 20)
            .Remove(273)
            .Remove(278)
            .Remove(279)
            .Short(322, 16)
            .Short(323, 16)
            .Entry(offsets, 4, {8, 8 + 256})
            .Entry(counts, 4, {256, 256})
            .Build();
    };
    for (const auto& [offsets, counts] : {std::pair{273, 279}, {324, 279}, {273, 325}}) {
        SCOPED_TRACE(std::to_string(offsets) + ", " + std::to_string(counts));
        const Importer importer(kImporter, tiled(offsets, counts));
        EXPECT_EQ(Call(importer, importer::GetImageDesc, OwnedDesc().Out()), kOk);
        const Image drawn = importer.Drawn();
        EXPECT_EQ(drawn.At(15, 1), Pixel(77, 77, 77));
        EXPECT_EQ(drawn.At(16, 1), Pixel(99, 99, 99));
    }
}

// A bit string, most significant bit first, filled with zeros to whole bytes.
Data BitsOf(std::string_view bits) {
    Data bytes;
    int count = 0;
    for (const char bit : bits) {
        if (bit != '0' && bit != '1') continue;
        if (count % 8 == 0) bytes.push_back(0);
        bytes.back() |= (bit == '1') << (7 - count % 8);
        ++count;
    }
    return bytes;
}

// A WhiteIsZero fax page; row strings are 'W' and 'B' from the left.
TIFFBuilder Fax(uint32_t compression, uint32_t options, uint32_t width, uint32_t rows,
                std::string_view bits) {
    Data coded = BitsOf(bits);
    coded.resize(coded.size() + 4);
    const uint32_t size = static_cast<uint32_t>(coded.size());
    return Grey()
        .Pixels(std::move(coded))
        .Short(256, width)
        .Short(257, rows)
        .Remove(258)
        .Short(259, compression)
        .Short(262, 0)
        .Long(compression == 4 ? 293 : 292, options)
        .Short(278, rows)
        .Long(279, size);
}

// A T.4 page of as many pixels across as its rows have, its codes, and the rows that it draws.
struct FaxCase {
    std::string name;
    uint32_t options;
    std::string bits;
    std::vector<std::string> rows;
};

void ExpectFaxRows(const FaxCase& c) {
    SCOPED_TRACE(c.name);
    const int width = int(c.rows[0].size());
    const Data file = Fax(3, c.options, width, uint32_t(c.rows.size()), c.bits).Build();
    Image drawn;
    ASSERT_OK(Importer(kImporter, file).Draw(&drawn));
    EXPECT_EQ(drawn, MakeImage(width, int(c.rows.size()), [&](int x, int y) {
                  return c.rows[y][x] == 'B' ? Pixel(0, 0, 0) : Pixel(255, 255, 255);
              }));
}

// T.4 codes used below: EOL 000000000001, white 2 0111, white 3 1000, white 8 10011, black 5 0011,
// horizontal mode 001; nine bits 000000001 are no code of either colour.
constexpr std::string_view kEOL = "000000000001";
constexpr std::string_view kGoodRow = "1000 0011";  // WWWBBBBB

TEST_F(TIFFReading, T4RowsEndWhiteAfterABadCode) {
    const std::string good(kGoodRow);
    const FaxCase cases[] = {
        // After white 2 the black run that is due is no code: the row is white from there.
        {"one-dimensional, no code",
         0,
         std::string(kEOL) + "0111 000000001" + std::string(kEOL) + good,
         {"WWWWWWWW", "WWWBBBBB"}},
        // An end of line where the black run is due, and then the next row without one.
        {"one-dimensional, end of line",
         0,
         std::string(kEOL) + "0111" + std::string(kEOL) + good,
         {"WWWWWWWW", "WWWBBBBB"}},
        // An end of line with one fill zero, 13 bits that the black codes' table looks at whole.
        {"one-dimensional, end of line with fill",
         0,
         std::string(kEOL) + "1000 0000000000001" + good,
         {"WWWWWWWW", "WWWBBBBB"}},
        // In a two-dimensional row, the black run of a horizontal mode is no code: the row ends white, and
        // the page goes on at the next end of line.
        {"two-dimensional, no code in a horizontal run",
         1,
         std::string(kEOL) + "1 10011" + std::string(kEOL) + "0 001 0111 000000001" + std::string(kEOL) +
             "1" + good,
         {"WWWWWWWW", "WWWWWWWW", "WWWBBBBB"}},
    };
    for (const FaxCase& c : cases) ExpectFaxRows(c);
}

// A run that goes past the row end, whether a run code's or a vertical mode's, goes whole with the pixels of
// its colour before it, a pass's among them: the row is white from its last change. A run that a bad code
// cuts short stays as far as its make-up codes took it, and a vertical position before a0 is no code. An end
// of line where a mode is due leaves the colour of a0 to the row end. Each of these rows is as libtiff draws
// it. More codes: white 1 000111, white 4 1011, white 5 1100, white 6 1110, white 0 00110101, black 1 010,
// black 2 11, black 6 0010, black 8 000101, black make-up 64 0000001111; pass 0001, V0 1, VR1 011, VL3
// 0000010.
TEST_F(TIFFReading, T4RowsDropARunThatLeavesThem) {
    const std::string eol(kEOL);
    const std::string good(kGoodRow);
    const std::string steps = eol + "1 000111 010 000111 010 1011";  // WBWBWWWW
    const FaxCase cases[] = {
        {"one-dimensional, a black run past the end",
         0,
         eol + "1000 000101" + eol + good,
         {"WWWWWWWW", "WWWBBBBB"}},
        {"one-dimensional, make-up codes before a bad code",
         0,
         eol + "0111 0000001111 000000001",
         {"WW" + std::string(64, 'B') + "WWWWWW"}},
        // V0 to 1, a pass to 3 in black, then a black run of 6.
        {"two-dimensional, a horizontal run past the end after a pass",
         1,
         steps + eol + "0 1 0001 001 0010 0111" + eol + "1" + good,
         {"WBWBWWWW", "WWWWWWWW", "WWWBBBBB"}},
        {"two-dimensional, a bad code in a horizontal run after a pass",
         1,
         steps + eol + "0 1 0001 001 000000001" + eol + "1" + good,
         {"WBWBWWWW", "WBBWWWWW", "WWWBBBBB"}},
        // V0 to 6, then VR1 to 9.
        {"two-dimensional, a vertical position past the end",
         1,
         eol + "1 1110 11" + eol + "0 1 011" + eol + "1" + good,
         {"WWWWWWBB", "WWWWWWWW", "WWWBBBBB"}},
        // V0 to 2, then VL3 to 0, and a horizontal mode after it that is not read.
        {"two-dimensional, a vertical position before a0",
         1,
         eol + "1 0111 010 1100" + eol + "0 1 0000010 001 00110101 0010" + eol + "1" + good,
         {"WWBWWWWW", "WWWWWWWW", "WWWBBBBB"}},
        // An end of line where a mode is due ends the row in the colour of a0: black after V0 to 1, white
        // after V0 to 1 and 2.
        {"two-dimensional, an end of line after a black change",
         1,
         steps + eol + "0 1" + eol + "1" + good,
         {"WBWBWWWW", "WBBBBBBB", "WWWBBBBB"}},
        {"two-dimensional, an end of line after a white change",
         1,
         steps + eol + "0 1 1" + eol + "1" + good,
         {"WBWBWWWW", "WBWWWWWW", "WWWBBBBB"}},
    };
    for (const FaxCase& c : cases) ExpectFaxRows(c);
}

// In T.6 a vertical position outside the row is bad data, as a horizontal run past the end is: VR1 to 9 in
// the first row, and in the second, after VL3 and V0 gave it black from 5, VR1 to 6 and VL3 to 5.
TEST_F(TIFFReading, T6RefusesAVerticalPositionOutsideTheRow) {
    for (const std::string_view bits : {"011", "0000010 1 011 0000010"}) {
        SCOPED_TRACE(bits);
        Image drawn;
        EXPECT_EQ(Importer(kImporter, Fax(4, 0, 8, 2, bits).Build()).Draw(&drawn), kBadImageData);
    }
}

// In a bilevel row that is copied as it is, a PackBits run goes on into the next row, but not past the last.
TEST_F(TIFFReading, PackBitsRunsCrossRowsButNotTheStrip) {
    const auto bilevel = [](Data packed) {
        const uint32_t size = static_cast<uint32_t>(packed.size());
        return Grey()
            .Pixels(std::move(packed))
            .Short(256, 8)
            .Short(258, 1)
            .Short(259, 32773)
            .Short(262, 0)
            .Long(279, size)
            .Build();
    };
    const Image drawn = Importer(kImporter, bilevel({1, 0xF0, 0x0F})).Drawn();
    EXPECT_EQ(drawn.At(0, 0), Pixel(0, 0, 0));
    EXPECT_EQ(drawn.At(7, 0), Pixel(255, 255, 255));
    EXPECT_EQ(drawn.At(0, 1), Pixel(255, 255, 255));
    EXPECT_EQ(drawn.At(7, 1), Pixel(0, 0, 0));
    Image image;
    EXPECT_EQ(Importer(kImporter, bilevel({2, 0xF0, 0x0F, 0x33})).Draw(&image), kBadImageData);
}

// Fax data that ends early leaves the rest of the strip white; a two-dimensional row needs a row before it.
TEST_F(TIFFReading, FaxDataEndsInWhiteRows) {
    const auto fax = [](uint32_t compression, uint32_t options, Data coded) {
        const uint32_t size = static_cast<uint32_t>(coded.size());
        return Grey()
            .Pixels(std::move(coded))
            .Short(256, 8)
            .Short(257, 3)
            .Remove(258)
            .Short(259, compression)
            .Long(compression == 4 ? 293 : 292, options)
            .Short(278, 3)
            .Long(279, size)
            .Build();
    };
    // T.6: a white row (V0), then the end of the block. In a BlackIsZero file white is drawn black.
    Image drawn = Importer(kImporter, fax(4, 0, {0x80, 0x04, 0x00, 0x40})).Drawn();
    EXPECT_EQ(drawn, MakeImage(8, 3, [](int, int) { return Pixel(0, 0, 0); }));
    // T.4 with two-dimensional rows: the first row after the end of line is marked two-dimensional.
    Image image;
    EXPECT_EQ(Importer(kImporter, fax(3, 1, {0x00, 0x14})).Draw(&image), kBadImageData);
}

// Blocks of 2 x 2 luma values with their chroma; a width that is no multiple of 2 needs a padded destination,
// and bands of two rows begin inside the one strip.
TEST_F(TIFFReading, YCbCrBlocksFillTheirRows) {
    const Data blocks{100, 100, 100, 100, 128, 128, 150, 150, 150, 150, 128, 128,
                      50,  50,  50,  50,  128, 128, 200, 200, 200, 200, 128, 128};
    const Data file = Grey()
                          .Pixels(blocks)
                          .Short(256, 3)
                          .Short(257, 4)
                          .Entry(258, 3, {8, 8, 8})
                          .Short(262, 6)
                          .Short(277, 3)
                          .Remove(278)
                          .Long(279, 24)
                          .Build();
    const Image wanted = MakeImage(3, 4, [](int x, int y) {
        const uint32_t luma = std::array{100, 150, 50, 200}[y / 2 * 2 + x / 2];
        return Pixel(luma, luma, luma);
    });
    ForEachDelivery([&] { EXPECT_EQ(Importer(kImporter, file).Drawn(), wanted); });
}

TEST_F(TIFFReading, TwelveBitGreyKeepsItsLowBitsInSixteen) {
    const Data file =
        Grey().Pixels({0xAB, 0xC1, 0x23, 0}).Short(256, 2).Short(257, 1).Short(258, 12).Long(279, 3).Build();
    const Importer importer(kImporter, file);
    EXPECT_EQ(importer.Drawn(), (Image{2, 1, {Pixel(0xAB, 0xAB, 0xAB), Pixel(0x12, 0x12, 0x12)}}));
    OwnedOffscreen offscreen;
    ASSERT_OK(importer.Draw(offscreen, kGrey16));
    EXPECT_EQ(RowBytesOf(offscreen->pixMap), (Data{0xAB, 0xCC, 0x12, 0x33}));
}

// A resolution of no size, below zero or too small to be told from zero says nothing: the image keeps
// square pixels and its size.
TEST_F(TIFFReading, AResolutionThatSaysNothingIsAbsent) {
    const auto resolution = [&](uint16_t type, const std::vector<uint32_t>& x, uint32_t unit) {
        const Data file = Grey().Entry(282, type, x).Entry(283, 5, {150, 1}).Short(296, unit).Build();
        return Importer(kImporter, file).Desc();
    };
    for (const auto& [type, x] : {std::pair<uint16_t, std::vector<uint32_t>>{5, {300, 0}},
                                  {5, {0, 1}},
                                  {3, {0}},
                                  {10, {uint32_t(-300), 1}},
                                  {10, {300, uint32_t(-1)}},
                                  {5, {1, 4000000}}}) {
        SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(x[0]));
        const OwnedDesc desc = resolution(type, x, 2);
        EXPECT_EQ(desc->horizRes, 72 * kFixedOne);
        EXPECT_EQ(desc->vertRes, 150 * kFixedOne);
    }
    EXPECT_NEAR(resolution(5, {300, 1}, 3)->horizRes / 65536.0, 762, 0.1);
    EXPECT_EQ(resolution(10, {uint32_t(-300), uint32_t(-1)}, 2)->horizRes, 300 * kFixedOne);
    // Too large for the host's numbers: as fine as they go, never mirrored.
    EXPECT_EQ(resolution(3, {40000}, 2)->horizRes, INT32_MAX);
    // Neither axis says anything: square pixels, drawn at their size.
    const Data file = Grey().Entry(282, 10, {uint32_t(-300), 1}).Entry(283, 5, {1, 4000000}).Build();
    HostMatrix square;
    ASSERT_OK(Call(Importer(kImporter, file), importer::DefaultMatrix, &square));
    EXPECT_EQ(square.m[0][0], kFixedOne);
    EXPECT_EQ(square.m[1][1], kFixedOne);
    EXPECT_EQ(Importer(kImporter, file).Drawn(), Importer(kImporter, Grey().Build()).Drawn());

    // Square pixels: the axis of the finer resolution is scaled down.
    HostMatrix matrix;
    ASSERT_OK(Call(Importer(kImporter, Grey().Entry(282, 5, {300, 1}).Entry(283, 5, {150, 1}).Build()),
                   importer::DefaultMatrix, &matrix));
    EXPECT_EQ(matrix.m[0][0], kFixedOne / 2);
    EXPECT_EQ(matrix.m[1][1], kFixedOne);
}

TEST_F(TIFFReading, TheDescriptionCarriesTheLayout) {
    const auto words = [](ImageDescHandle desc, FourCC type) {
        Bytes payload;
        std::vector<uint32_t> values;
        if (HostImgDescGetExtension(desc, type, &payload) != kOk) return values;
        for (size_t at = 0; at + 4 <= payload.size(); at += 4)
            values.push_back(LoadBig<uint32_t>(&payload[at]));
        return values;
    };
    OwnedDesc desc =
        Importer(kImporter, Grey().Short(278, 1).Entry(273, 4, {8, 12}).Entry(279, 4, {4, 4}).Build()).Desc();
    EXPECT_EQ(words(desc, "strp"_cc), std::vector<uint32_t>{1});
    EXPECT_EQ(words(desc, "indx"_cc), std::vector<uint32_t>{1});
    EXPECT_EQ(words(desc, "tifc"_cc), std::vector<uint32_t>{1});
    EXPECT_TRUE(words(desc, "cspc"_cc).empty());
    EXPECT_EQ(desc->depth, 40);
    EXPECT_EQ(desc->codecName.View(), "Uncompressed TIFF");

    const Kind cmyk{"CMYK", 4, 8, PHOTOMETRIC_SEPARATED};
    desc =
        Importer(kImporter, WriteWithLibtiff(TempPath("cmyk.tif"), cmyk,
                                             {"tiles", COMPRESSION_PACKBITS, false, 0, 16}, 20, 20, nullptr))
            .Desc();
    EXPECT_EQ(desc->depth, 24);
    EXPECT_EQ(words(desc, "cspc"_cc), std::vector<uint32_t>{kCMYK});
    EXPECT_EQ(words(desc, "tile"_cc), (std::vector<uint32_t>{16, 16}));
    EXPECT_EQ(desc->codecName.View(), "PackBits TIFF");

    // Image 2 of a chain, which RowsPerStrip covers whole.
    const Importer pages(kImporter, Grey().Then(Grey().Short(278, 5)).Build());
    uint32_t count = 0;
    ASSERT_OK(Call(pages, importer::ImageCount, &count));
    EXPECT_EQ(count, 2u);
    ASSERT_OK(Call(pages, importer::SetImageIndex, 2u));
    desc = pages.Desc();
    EXPECT_EQ(words(desc, "indx"_cc), std::vector<uint32_t>{2});
    EXPECT_TRUE(words(desc, "strp"_cc).empty());
    EXPECT_EQ(Call(pages, importer::SetImageIndex, 3u), kBadParameter);
}

// 'n=th' and the like, the texts, the profile, and the Exif and GPS tags as big-endian data.
TEST_F(TIFFReading, MetadataBecomesItems) {
    Data resources{'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 21};
    for (const auto& [dataset, text] : {std::pair{105, "Head"}, {120, "Caption"}}) {
        resources.insert(resources.end(), {0x1C, 2, uint8_t(dataset), 0, uint8_t(std::strlen(text))});
        resources.insert(resources.end(), text, text + std::strlen(text));
    }
    resources.push_back(0);
    const Data profile = MakeProfile(200);
    TIFFBuilder exif(std::endian::little);
    exif.Entry(33434, 5, {1, 125}).Bytes(41730, 7, {0, 2, 0, 2, 1, 0, 2, 1});
    TIFFBuilder gps(std::endian::little);
    gps.Entry(6, 5, {120, 1});
    const Data file = Grey(std::endian::little)
                          .Sub(34665, exif)
                          .Sub(34853, gps)
                          .Text(269, "Document")
                          .Text(315, "A. Painter")
                          .Bytes(34377, 7, resources)
                          .Bytes(34675, 7, profile)
                          .Entry(318, 5, {3127, 10000, 3290, 10000})
                          .Short(338, 2)
                          .Short(254, 3)
                          .Build();
    const Importer importer(kImporter, file);
    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    ASSERT_OK(Call(importer, importer::GetMetadata, list.Get()));
    const auto data = [&](FourCC type) {
        Bytes bytes;
        return HostUserDataGet(list, type, 1, &bytes) == kOk ? DataOf(bytes) : Data{};
    };
    EXPECT_EQ(TextItem(list, TextItemType("nam")), "Document");  // the tag's, not the headline
    EXPECT_EQ(HostUserDataCountType(list, TextItemType("nam")), 1u);
    EXPECT_EQ(TextItem(list, TextItemType("inf")), "Caption");
    EXPECT_EQ(TextItem(list, TextItemType("ART")), "A. Painter");
    EXPECT_EQ(data("icc "_cc), profile);
    EXPECT_EQ(data(0x7469013E),
              (Data{0, 0, 0x0C, 0x37, 0, 0, 0x27, 0x10, 0, 0, 0x0C, 0xDA, 0, 0, 0x27, 0x10}));
    EXPECT_EQ(data("almo"_cc), (Data{0, 0, 1, 0}));
    EXPECT_EQ(TextOf(data("nth?"_cc)), "n=thn=pg");
    EXPECT_EQ(data("iptc"_cc), resources);
    EXPECT_EQ(data(0x6578829A), (Data{0, 0, 0, 1, 0, 0, 0, 125}));
    EXPECT_EQ(data(0x6778A302), Data{});  // CFAPattern has no item
    EXPECT_EQ(data(0x67700006), (Data{0, 0, 0, 120, 0, 0, 0, 1}));

    Handle kept = nullptr;
    ASSERT_OK(Call(importer, importer::GetColorProfile, &kept));
    const OwnedHandle owned(kept);
    EXPECT_EQ(DataOf(owned), profile);

    // With samples beyond the alpha, the first extra sample tells the kind of alpha.
    for (const auto& [extras, mode] : {std::pair{std::vector<uint32_t>{1, 0}, Data{0, 0, 1, 2}},
                                       {std::vector<uint32_t>{2, 0, 0}, Data{0, 0, 1, 0}}}) {
        const Importer several(kImporter, Grey().Entry(338, 3, extras).Build());
        OwnedUserData items;
        ASSERT_OK(HostUserDataNew(items.Out()));
        ASSERT_OK(Call(several, importer::GetMetadata, items.Get()));
        Bytes bytes;
        ASSERT_OK(HostUserDataGet(items, "almo"_cc, 1, &bytes));
        EXPECT_EQ(DataOf(bytes), mode);
    }
}

// Cameras put an old-style JPEG thumbnail in a second directory; in relaxed mode the host's JPEG importer
// describes it, over just its stream.
TEST_F(TIFFReading, AJPEGThumbnailIsTheJPEGImportersInRelaxedMode) {
    const Image picture = Gradient(24, 16);
    const Data jpeg = WriteJPEG(picture);
    const auto withThumbnail = [&](uint32_t length) {
        Data pixels{0, 50, 100, 150, 200, 250, 255, 1};
        pixels.insert(pixels.end(), jpeg.begin(), jpeg.end());
        TIFFBuilder thumbnail;
        thumbnail.Short(256, 24).Short(257, 16).Short(259, 6).Long(513, 16).Long(514, length);
        return Grey().Pixels(pixels).Then(thumbnail).Build();
    };
    const Importer strict(kImporter, withThumbnail(uint32_t(jpeg.size())));
    uint32_t count = 0;
    ASSERT_OK(Call(strict, importer::ImageCount, &count));
    EXPECT_EQ(count, 2u);
    ASSERT_OK(Call(strict, importer::SetImageIndex, 2u));
    OwnedDesc desc;
    EXPECT_EQ(Call(strict, importer::GetImageDesc, desc.Out()), kUnsupportedFeature);

    const Importer relaxed(kImporter, withThumbnail(uint32_t(jpeg.size())));
    ASSERT_OK(Call(relaxed, importer::SetFlags, 0x80000000u));
    ASSERT_OK(Call(relaxed, importer::SetImageIndex, 2u));
    desc = relaxed.Desc();
    EXPECT_EQ(desc->codecType, "jpeg"_cc);
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_OK(Call(relaxed, importer::GetDataOffsetAndSize, &offset, &size));
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(size, jpeg.size());
    EXPECT_TRUE(SameImage(relaxed.Drawn(), picture, 12));

    // Image 1 keeps the description of normal mode: grey, and CMYK in its own colour space.
    ASSERT_OK(Call(relaxed, importer::SetImageIndex, 1u));
    EXPECT_EQ(relaxed.Desc()->depth, 40);
    EXPECT_EQ(relaxed.Drawn().At(3, 1), Pixel(1, 1, 1));
    const Kind cmyk{"CMYK", 4, 8, PHOTOMETRIC_SEPARATED};
    const Data inks = WriteWithLibtiff(TempPath("cmyk.tif"), cmyk, {"none"}, 6, 5, nullptr);
    const Importer relaxedInks(kImporter, inks);
    ASSERT_OK(Call(relaxedInks, importer::SetFlags, 0x80000000u));
    desc = relaxedInks.Desc();
    EXPECT_EQ(desc->depth, 24);
    Bytes space;
    ASSERT_OK(HostImgDescGetExtension(desc, "cspc"_cc, &space));
    EXPECT_EQ(LoadBig<uint32_t>(space.data()), kCMYK);
    EXPECT_TRUE(SameImage(relaxedInks.Drawn(), Expected(cmyk, 6, 5, {})));

    const Importer empty(kImporter, withThumbnail(0));
    ASSERT_OK(Call(empty, importer::SetFlags, 0x80000000u));
    ASSERT_OK(Call(empty, importer::ImageCount, &count));
    EXPECT_EQ(count, 1u);
}

TEST_F(TIFFReading, OnlyTheSignatureIsValid) {
    for (const auto& [start, valid] : {std::pair{Data{'I', 'I', 42, 0}, true},
                                       {Data{'M', 'M', 0, 42}, true},
                                       {Data{'I', 'I', 42, 1}, false},
                                       {Data{'M', 'M', 42, 0}, false}}) {
        Data file = start;
        file.resize(16);
        bool isValid = !valid;
        ASSERT_OK(Call(Importer(kImporter, file), importer::Validate, &isValid));
        EXPECT_EQ(isValid, valid);
    }
}

}  // namespace
}  // namespace zv::test
