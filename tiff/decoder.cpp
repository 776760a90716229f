// The decoder core: it reads the header and the image's directory again for every band, checks that the
// codec decodes what the directory describes, and runs a strip decoder over the strips or tiles of the band.
#include "tiff/decoder.h"

#include <cstring>

#include "frame/codec_support.h"
#include "frame/extensions.h"
#include "frame/host/drawing.h"
#include "frame/pixel_convert.h"
#include "tiff/decoding.h"
#include "tiff/entries.h"
#include "tiff/layout.h"

namespace zv::tiff {
namespace {

// The directory as the decoder sees the data.
class SourceBytes : public FileBytes {
public:
    explicit SourceBytes(DataSource& source) : source_(source) {}

    uint64_t Size() const override { return source_.Size(); }
    // Each fetch seeks to its absolute offset first, so directory reads don't depend on where the
    // last read left the shared source. They do move its position, though, which code reading from
    // the same source afterwards has to allow for.
    Result Fetch(uint64_t offset, size_t count, Bytes* out) override {
        TRY(source_.SeekTo(offset));
        return source_.Take(count, out);
    }

private:
    // Borrowed, not owned: the source has to outlive this wrapper. DecodeBand hands the same
    // source to the strip decoders through the DecodeContext.
    DataSource& source_;
};

// What the description's extensions say, with their defaults.
struct Layout {
    int32_t depth = 0;
    PixelFormat colourSpace = "rgb "_cc;
    // Zero means interleaved samples; PrepareDecompress treats every other value as separate
    // planes.
    uint32_t planar = 0;
    // Zero in both tile sides means that the description names no tiles. LayoutOf clears both when
    // either is zero, so testing one of them is enough.
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    // Zero means that the description doesn't state a strip height; ReadLayout then accepts
    // whatever the file says.
    uint32_t rowsPerStrip = 0;
    // Counts from 1. DecodeBand skips imageIndex - 1 directories, so zero must be turned away
    // before it gets there.
    uint32_t imageIndex = 1;

    // Compares every field, so a field added here also takes part in deciding whether two
    // descriptions are equivalent. It must then be filled by both LayoutOf functions, or equal
    // descriptions will compare as different.
    bool operator==(const Layout&) const = default;
};

// Missing extensions fall back to the same defaults as the members above, so a description without
// any extensions yields an interleaved RGB image at index 1 with no stated tiles or strips.
Layout LayoutOf(ImageDescHandle desc) {
    Layout layout{.depth = desc->depth,
                  .colourSpace = GetWordExtension(desc, kColorSpaceExtension).value_or("rgb "_cc),
                  .planar = GetWordExtension(desc, kPlanarExtension).value_or(0),
                  .tileWidth = GetWordExtension(desc, kTileExtension, 0).value_or(0),
                  .tileHeight = GetWordExtension(desc, kTileExtension, 1).value_or(0),
                  .rowsPerStrip = GetWordExtension(desc, kStripExtension).value_or(0),
                  .imageIndex = GetWordExtension(desc, kIndexExtension).value_or(1)};
    // A tile with one side of no length is none.
    if (layout.tileWidth == 0 || layout.tileHeight == 0) layout.tileWidth = layout.tileHeight = 0;
    return layout;
}

// Rebuilds the layout that PrepareDecompress stored in the instance. The initialisers are
// positional and most are of the same type, so their order must follow the declaration order in
// Layout; two swapped ones would still compile.
Layout LayoutOf(const TIFFCodecInstance& self) {
    return {self.decodeDepth,      self.decodeColourSpace,  self.decodePlanar,    self.decodeTileWidth,
            self.decodeTileHeight, self.decodeRowsPerStrip, self.decodeImageIndex};
}

// Tags that the decoder takes only with their value in the entry.
Result CheckInline(const Directory& directory) {
    // Later code reads inlineValue of these tags directly, which only means something when the
    // value sits in the entry itself. This loop is what makes those reads valid, so a tag newly
    // read that way belongs in this list.
    for (const uint16_t tag :
         {kImageWidth, kImageLength, kCompression, kPhotometric, kFillOrder, kPlanarConfiguration, kInkSet,
          kSamplesPerPixel, kRowsPerStrip, kT4Options, kT6Options, kResolutionUnit, kPredictor, kTileWidth,
          kTileLength, kYCbCrPositioning}) {
        if (directory.Has(tag) && !directory[tag].isInline) return kUnsupportedFeature;
    }
    // The mere presence of one of these tags is enough to refuse the image, whatever its
    // compression says.
    for (const uint16_t tag :
         {kJPEGProc, kJPEGInterchangeFormat, kJPEGInterchangeFormatLength, kJPEGRestartInterval,
          kJPEGLosslessPredictors, kJPEGPointTransforms, kJPEGQTables, kJPEGDCTables, kJPEGACTables}) {
        if (directory.Has(tag)) return kUnsupportedFeature;
    }
    // An absent tag passes, and the readers further on use 1 for it. A present one must be 1 or 2,
    // so code that tests for 2 may take anything else to be 1.
    for (const uint16_t tag : {kFillOrder, kPlanarConfiguration, kInkSet}) {
        if (directory.Has(tag) && !OneOf(directory[tag].inlineValue, 1, 2)) return kUnsupportedFeature;
    }
    return kOk;
}

// Everything that one band needs to know of the image.
struct Image {
    uint32_t width = 0;
    uint32_t length = 0;
    uint32_t samples = 1;
    uint32_t compression = 1;
    bool isPlanar = false;
    bool isTiled = false;
    uint32_t rowsPerStrip = 0;  // or the tile length
    uint32_t tileWidth = 0;
    // Stays 1 for strips, which lets the band loop treat a strip as a row of tiles with a single
    // tile in it.
    uint32_t piecesAcross = 1;
    uint32_t piecesPerPlane = 0;
    TagRecord offsets;
    TagRecord byteCounts;
    // Set only when the byte counts are missing and the size of a single uncompressed strip
    // follows from its dimensions. When it is set, byteCounts must not be read.
    std::optional<uint32_t> computedByteCount;
    RowFormat format;
    StripDecoder decoder = nullptr;
    std::array<UnpackStep, 2> steps{};
    uint32_t skippedSamples = 0;  // after those drawn, in every pixel or as planes of their own
    std::array<uint32_t, 256> palette{};
    bool isAssociated = false;  // the alpha drawn is associated: the colours are premultiplied by it
};

// Sets image.compression, which ReadLayout and the path choosers test, so it has to run before
// them.
Result ChooseDecoder(const Directory& directory, Image& image) {
    image.compression = Inline(directory[kCompression], 1);
    const TagRecord& bits = directory[kBitsPerSample];
    switch (image.compression) {
        case 1: image.decoder = TIFFDecodeUncompressedStrip; break;
        case 5: image.decoder = TIFFDecodeLZWStrip; break;
        case kPackBitsCompression: image.decoder = TIFFDecodePackBitsStrip; break;
        case 2:
        case 3:
        case 4:
            image.decoder = TIFFDecodeFaxStrip;
            // Fax data has one bit a sample. BitsPerSample may be left out, but if it is there it
            // must say exactly 1, in the entry.
            if (bits.present && !(bits.isInline && bits.inlineValue == 1)) return kUnsupportedFeature;
            // Compression 2 and 4 each name one scheme, while 3 covers two and bit 0 of T4Options
            // decides: a value of 4 gives one-dimensional coding, 5 gives two-dimensional, and a
            // missing tag counts as 0.
            image.format.options.faxMode = image.compression == 2                 ? kModifiedHuffman
                                           : image.compression == 4               ? kT6
                                           : Inline(directory[kT4Options], 0) & 1 ? kT4TwoDimensional
                                                                                  : kT4OneDimensional;
            break;
        default: return kUnsupportedFeature;
    }
    const uint32_t fillOrder = Inline(directory[kFillOrder], 1);
    // Only the fax decoder is given reversed bit order; for the other schemes the image is refused
    // rather than decoded with its bits the wrong way round.
    if (fillOrder == 2 && !OneOf(image.compression, 2, 3, 4)) return kUnsupportedFeature;
    image.format.options.reverseBits = fillOrder == 2;
    return kOk;
}

// Fax data, and the one uncompressed strip that is exactly a bit a pixel, have a bit a sample without saying
// so.
bool IsBilevel(const Directory& directory, const Image& image) {
    if (OneOf(image.compression, 2, 3, 4)) return true;
    if (PieceTagsOf(directory).isTiled) return false;
    const TagRecord& offsets = directory[kStripOffsets];
    const TagRecord& counts = directory[kStripByteCounts];
    // The strip must have exactly the size of one-bit rows padded to whole bytes. An image 10
    // pixels wide and 4 rows long needs (10 + 7) / 8 * 4 = 8 bytes; any other count leaves the
    // depth unknown.
    return image.compression == 1 && offsets.count == 1 && counts.isInline && counts.count == 1 &&
           counts.inlineValue == uint64_t(image.width + 7) / 8 * image.length;
}

// Indexed by the bits of a sample. Multiplying repeats the sample through all 24 colour bits, so
// the largest sample becomes full white: 3 * 0x555555 = 0xFFFFFF for two bits, 0xA * 0x111111 =
// 0xAAAAAA for four. The zeros mark depths that ChooseGreyAlphaPath refuses.
constexpr std::array<uint32_t, 9> kGreyMultiplier{0, 0xFFFFFF, 0x555555, 0, 0x111111, 0, 0, 0, 0x010101};
// The same repetition within the top byte alone, where alpha lies: a two-bit alpha of 2 gives
// 0xAA000000.
constexpr std::array<uint32_t, 9> kAlphaMultiplier{0, 0xFF000000, 0x55000000, 0,         0x11000000,
                                                   0, 0,          0,          0x01000000};

// What each choice of a pixel path reads: the file, and BitsPerSample, which a bilevel image may leave out.
struct PathSource {
    FileBytes& file;
    const Header& header;
    const Directory& directory;
    // A copy of the record, not a reference, so that ChoosePath can replace it for a bilevel image
    // without changing the directory.
    TagRecord bits;
};

// The flag is set only if the destination has the very format of the path, so that sixteen-bit
// samples can be kept whole.
uint32_t SixteenBitFlag(PixelFormat destination, PixelFormat path) {
    return destination == path ? kSixteenBitDestination : 0u;
}

Result ChooseGreyPath(const PathSource& source, PixelFormat destination, Image& image) {
    const TagRecord& bits = source.bits;
    RowFormat& format = image.format;
    if (!bits.present || !bits.isInline) return kBadImageData;
    switch (bits.inlineValue) {
        case 1:
        case 2:
        case 4:
        // For these depths the value of the path is the number of bits itself, hence the cast.
        // Renumbering those PixelPath values would break this and ChoosePalettePath.
        case 8: format.path = static_cast<PixelPath>(bits.inlineValue); return kOk;
        case 12:
            if (image.compression != 1) return kUnsupportedFeature;
            format.path = kPathGrey12;
            format.flags |= SixteenBitFlag(destination, kGrey16);
            return kOk;
        case 16:
            format.path = kPathGrey16;
            format.flags |= SixteenBitFlag(destination, kGrey16);
            return kOk;
        default: return kUnsupportedFeature;
    }
}

Result ChooseGreyAlphaPath(const PathSource& source, PixelFormat destination, Image& image) {
    RowFormat& format = image.format;
    uint32_t b = 0;
    TRY(ReadEqualBits(source.file, source.header, source.bits, image.samples, &b));
    TRY(CheckExtraSamples(source.directory, image.samples - 1));
    // The first sample is grey and the second is drawn as alpha. ChoosePath calls this only with
    // two samples or more, so the subtraction cannot wrap.
    image.skippedSamples = image.samples - 2;
    if (b == 16) {
        // Separate planes of grey and alpha are drawn through the unpacking steps below, and the
        // sixteen-bit path sets none.
        if (image.isPlanar) return kUnsupportedFeature;
        format.path = kPathGreyAlpha16;
        format.flags |= SixteenBitFlag(destination, kAlphaGrey16);
        return kOk;
    }
    if (!OneOf(b, 1, 2, 4, 8)) return kUnsupportedFeature;
    // Inverts the colour bits only. Alpha means the same in both grey interpretations, so its step
    // has no flip.
    const uint32_t flip = format.photometric == kWhiteIsZero ? 0xFFFFFF : 0;
    // Grey must be step 0 and alpha step 1: for separate planes DecodeBand gives plane n only step
    // n, and the planes lie in the file in that order.
    image.steps[0] = {b, kGreyMultiplier[b], flip, 0, image.isPlanar ? 1u : 0u};
    image.steps[1] = {b, kAlphaMultiplier[b], 0, 0x00FFFFFF, 1};
    format.steps = std::span(image.steps);
    return kOk;
}

Result ChooseRGBPath(const PathSource& source, PixelFormat destination, Image& image) {
    const TagRecord& bits = source.bits;
    RowFormat& format = image.format;
    const uint32_t samples = image.samples;
    if (samples < 3) return kUnsupportedFeature;
    // A count of 1 is accepted beside one value per sample; that single value then holds for all
    // of them.
    if (bits.type != kShort || (bits.count != samples && bits.count != 1)) return kBadImageData;
    uint32_t b = 0;
    TRY(ReadEqualBits(source.file, source.header, bits, bits.count, &b));
    const bool hasAlpha = samples > 3;
    if (hasAlpha) {
        TRY(CheckExtraSamples(source.directory, samples - 3));
        // With five samples the fourth is drawn as alpha and one is skipped. hasAlpha guarantees
        // at least four, so this cannot wrap.
        image.skippedSamples = samples - 4;
    }
    switch (b) {
        case 4: format.path = hasAlpha ? kPathRGBA4 : kPathRGB4; return kOk;
        case 8: format.path = hasAlpha ? kPathFour : kPathRGB; return kOk;
        case 16:
            if (image.isPlanar) return kUnsupportedFeature;
            format.path = hasAlpha ? kPathRGBA16 : kPathRGB16;
            format.flags |= SixteenBitFlag(destination, format.path);
            return kOk;
        default: return kUnsupportedFeature;
    }
}

Result ChoosePalettePath(const PathSource& source, Image& image) {
    const TagRecord& bits = source.bits;
    if (!source.directory[kColorMap].IsInteger() || !bits.isInline) return kBadImageData;
    if (!OneOf(bits.inlineValue, 1, 2, 4, 8)) return kUnsupportedFeature;
    image.format.path = static_cast<PixelPath>(bits.inlineValue);
    return kOk;
}

// Indexed colour with alpha: the colour map becomes a palette of ARGB words.
Result ChoosePaletteAlphaPath(const PathSource& source, Image& image) {
    const TagRecord& bits = source.bits;
    RowFormat& format = image.format;
    uint32_t b = bits.inlineValue;
    // A single value in the entry already is the depth. Otherwise the values are read from the
    // file and replace b, whose first setting means nothing then.
    if (!(bits.isInline && bits.count == 1))
        TRY(ReadEqualBits(source.file, source.header, bits, image.samples, &b));
    if (b != 8 || image.compression != 1) return kUnsupportedFeature;
    TRY(CheckExtraSamples(source.directory, image.samples - 1));
    image.skippedSamples = image.samples - 2;
    std::array<HostRGB, 256> colours;
    TRY(ReadColorMap(source.file, source.header, source.directory[kColorMap], colours));
    for (size_t i = 0; i < colours.size(); ++i) {
        // The colour map has sixteen bits a component and the palette keeps the high eight: red
        // 0x1234 becomes 0x12 in bits 16 to 23. The top byte stays zero, as the alpha comes from
        // each pixel's second sample and not from the map.
        image.palette[i] =
            uint32_t(colours[i].red >> 8) << 16 | uint32_t(colours[i].green >> 8) << 8 | colours[i].blue >> 8;
    }
    // From here on the photometric is no longer kPalette. Since no steps are set either,
    // DescribeImage refuses such an image if its samples lie in separate planes.
    format.photometric = kPaletteWithAlpha;
    format.palette = &image.palette;
    format.path = kPathFour;
    return kOk;
}

Result ChooseCMYKPath(const PathSource& source, Image& image) {
    // Only ink set 1, also taken when the tag is missing, is drawn as CMYK.
    if (Inline(source.directory[kInkSet], 1) != 1) return kUnsupportedFeature;
    uint32_t b = 0;
    TRY(ReadEqualBits(source.file, source.header, source.bits, 4, &b));
    if (b != 8) return kUnsupportedFeature;
    image.format.path = kPathFour;
    return kOk;
}

Result ChooseYCbCrPath(const PathSource& source, Image& image) {
    uint32_t b = 0;
    TRY(ReadEqualBits(source.file, source.header, source.bits, 3, &b));
    // Only uncompressed, interleaved samples of eight bits are taken; subsampling is dealt with
    // apart, through the options that ReadYCbCrOptions fills in.
    if (b != 8 || image.compression != 1 || image.isPlanar) return kUnsupportedFeature;
    image.format.path = kPathRGB;
    return kOk;
}

// The row conversion that the photometric interpretation, the samples and their bits call for. Grey, RGB and
// palette images draw the first sample beyond their colour as alpha and skip any after it; CMYK images have
// no sample beyond their inks.
Result ChoosePath(FileBytes& file, const Header& header, const Directory& directory, PixelFormat destination,
                  Image& image) {
    PathSource source{file, header, directory, directory[kBitsPerSample]};
    if (!source.bits.present && IsBilevel(directory, image)) {
        // Makes up the record that the file left out: one short of value 1, held in the entry. The
        // choosers can then test a bilevel image like any other.
        source.bits = {.present = true, .type = kShort, .isInline = true, .count = 1, .inlineValue = 1};
    }
    const uint32_t photometric = image.format.photometric;
    const uint32_t samples = image.samples;
    const bool isGrey = OneOf(photometric, kWhiteIsZero, kBlackIsZero);
    // A sample count of zero matches none of these cases and ends as unsupported, so the choosers
    // may subtract from the count without checking for it.
    if (isGrey && samples == 1) return ChooseGreyPath(source, destination, image);
    if (isGrey && samples >= 2) return ChooseGreyAlphaPath(source, destination, image);
    if (photometric == kRGBPhotometric) return ChooseRGBPath(source, destination, image);
    if (photometric == kPalette && samples == 1) return ChoosePalettePath(source, image);
    if (photometric == kPalette && samples >= 2) return ChoosePaletteAlphaPath(source, image);
    if (photometric == kSeparated && samples == 4) return ChooseCMYKPath(source, image);
    if (photometric == kYCbCr && samples == 3) return ChooseYCbCrPath(source, image);
    return kUnsupportedFeature;
}

// Grey and RGB colours with an alpha sample whose ExtraSamples value is 1, associated alpha (TIFF 6.0,
// section 18). A palette's colours are the map's, which no alpha can have been multiplied into.
Result ReadAssociation(FileBytes& file, const Header& header, const Directory& directory, Image& image) {
    const uint32_t photometric = image.format.photometric;
    // These are the sample counts at which ChoosePath picks a path with alpha. If it begins to
    // draw alpha in another case, this condition has to follow.
    const bool drawsAlpha = (OneOf(photometric, kWhiteIsZero, kBlackIsZero) && image.samples >= 2) ||
                            (photometric == kRGBPhotometric && image.samples >= 4);
    const TagRecord& extra = directory[kExtraSamples];
    if (!drawsAlpha || !extra.present || extra.count == 0) return kOk;
    uint32_t first = 0;
    // Only the first value matters, because the first sample beyond the colours is the one drawn
    // as alpha. A missing or empty tag has left isAssociated false by now.
    TRY(ReadWord(file, header, extra, 0, &first));
    image.isAssociated = first == 1;
    return kOk;
}

Result ReadYCbCrOptions(FileBytes& file, const Header& header, const Directory& directory, DecodeOptions& o) {
    // The TIFF defaults, used when the file gives no coefficients of its own.
    o.lumaRed = HostFixFromRatio(299, 1000);
    o.lumaGreen = HostFixFromRatio(587, 1000);
    o.lumaBlue = HostFixFromRatio(114, 1000);
    if (const TagRecord& coefficients = directory[kYCbCrCoefficients]; coefficients.present) {
        if (coefficients.type != kRational || coefficients.count != 3) return kBadImageData;
        std::array<Fixed, 3> luma;
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t numerator = 0;
            uint32_t denominator = 0;
            TRY(ReadRational(file, header, coefficients, i, &numerator, &denominator));
            if (denominator == 0) return kBadImageData;
            luma[i] = HostFixFromRatio(numerator, denominator);
        }
        o.lumaRed = luma[0];
        o.lumaGreen = luma[1];
        o.lumaBlue = luma[2];
    }
    // Green is the divisor of two ratios below. Coefficients from the file may be zero even with a
    // valid denominator, or round to zero in fixed point.
    if (o.lumaGreen == 0) return kBadImageData;
    // With the default coefficients crToRed is 2 - 2 * 0.299 = 1.402 and cbToBlue is 2 - 2 * 0.114
    // = 1.772. The ratios below are 0.299 / 0.587, about 0.509, and 0.114 / 0.587, about 0.194.
    o.crToRed = 2 * kFixedOne - 2 * o.lumaRed;
    o.cbToBlue = 2 * kFixedOne - 2 * o.lumaBlue;
    o.redToGreen = HostFixFromRatio(o.lumaRed, o.lumaGreen);
    o.blueToGreen = HostFixFromRatio(o.lumaBlue, o.lumaGreen);
    if (const TagRecord& subsampling = directory[kYCbCrSubSampling]; subsampling.present) {
        std::array<uint32_t, 2> factors;
        if (subsampling.count != 2) return kBadImageData;
        TRY(ReadIntegers(file, header, subsampling, 0, factors));
        // DecodeBand divides by the horizontal factor when it pads the width, so zero must not get
        // past this point.
        if (!OneOf(factors[0], 1, 2, 4) || !OneOf(factors[1], 1, 2, 4)) return kUnsupportedFeature;
        o.subsamplingH = factors[0];
        o.subsamplingV = factors[1];
    }
    o.positioning = Inline(directory[kYCbCrPositioning], 1);
    return kOk;
}

// Strips or tiles, as the tags and the description's extensions agree.
Result ReadLayout(FileBytes& file, const Header& header, const Directory& directory, const Layout& prepared,
                  Image& image) {
    PieceTags pieces;
    TRY(ReadPieceTags(directory, &pieces));
    // Counts every plane that the file stores, including those that won't be drawn, because the
    // tables of offsets cover them all. DecodeBand counts only the drawn ones.
    const uint32_t planes = image.isPlanar ? image.samples : 1;
    image.offsets = pieces.offsets;
    image.byteCounts = pieces.byteCounts;
    if (pieces.isTiled) {
        const uint32_t width = pieces.tileWidth;
        const uint32_t length = pieces.tileLength;
        // The host was told its padding and band height from the tile size in the description. A
        // file with other tiles would not fit the buffers made for that.
        if (width != prepared.tileWidth || length != prepared.tileHeight) return kUnsupportedFeature;
        image.isTiled = true;
        image.tileWidth = width;
        image.rowsPerStrip = length;
        // Rounds up, so that partly filled tiles at the right edge count: 1000 pixels in tiles of
        // 256 make (1000 + 255) / 256 = 4.
        image.piecesAcross = (image.width + width - 1) / width;
        image.piecesPerPlane = image.piecesAcross * ((image.length + length - 1) / length);
    } else {
        if (directory.Has(kTileOffsets) || directory.Has(kTileByteCounts) || !pieces.offsets.present)
            return kBadImageData;
        if (!pieces.byteCounts.present && directory.Has(kBitsPerSample) && image.compression == 1 &&
            pieces.offsets.count == 1) {
            const TagRecord& bits = directory[kBitsPerSample];
            // values below has room for four entries, so a larger count must be refused before it
            // is used as a length.
            if (bits.type != kShort || bits.count > 4) return kBadImageData;
            std::array<uint32_t, 4> values{};
            TRY(ReadIntegers(file, header, bits, 0, std::span(values).first(bits.count)));
            uint64_t perPixel = 0;
            for (uint32_t i = 0; i < bits.count; ++i) perPixel += values[i];
            // Rows are padded to whole bytes: three samples of 8 bits at a width of 10 make (240 +
            // 7) / 8 = 30 bytes a row, times the length. The sum is done in 64 bits and capped,
            // not cut off, when it doesn't fit in 32.
            image.computedByteCount = static_cast<uint32_t>(
                std::min<uint64_t>((perPixel * image.width + 7) / 8 * image.length, UINT32_MAX));
        }
        if (!pieces.byteCounts.present && !image.computedByteCount) return kBadImageData;
        image.rowsPerStrip =
            directory.Has(kRowsPerStrip) ? directory[kRowsPerStrip].inlineValue : image.length;
        // A missing, zero or oversized value all mean one strip for the whole image. This must
        // come before the comparison with the description and before the divisions by
        // rowsPerStrip, here and in DecodeBand.
        if (image.rowsPerStrip == 0 || image.rowsPerStrip > image.length) image.rowsPerStrip = image.length;
        if (prepared.rowsPerStrip != 0 && prepared.rowsPerStrip != image.rowsPerStrip)
            return kUnsupportedFeature;
        // Rounds up for a short last strip: 100 rows in strips of 32 make 4 strips, the last one
        // with 4 rows.
        image.piecesPerPlane = (image.length + image.rowsPerStrip - 1) / image.rowsPerStrip;
    }
    const uint64_t wanted = uint64_t(image.piecesPerPlane) * planes;
    // The counts must match exactly. The band loop works out its indices from piecesPerPlane and
    // piecesAcross, and PieceTable places the byte counts right after this many offsets.
    if (image.offsets.count != wanted || (!image.computedByteCount && image.byteCounts.count != wanted)) {
        return kBadImageData;
    }
    if (!image.offsets.IsInteger() || (!image.computedByteCount && !image.byteCounts.IsInteger())) {
        return kBadImageData;
    }
    return kOk;
}

// The offsets and byte counts, loaded at once where memory allows, else read one at a time.
class PieceTable {
public:
    // Keeps pointers to the file, the header and the image for reads in Get, so all three have to
    // outlive the table.
    Result Load(FileBytes& file, const Header& header, const Image& image) {
        file_ = &file;
        header_ = &header;
        image_ = &image;
        const uint64_t count = image.offsets.count;
        // Checked before anything is allocated: a table that claims more bytes than the whole file
        // holds is damaged, and its count must not decide how much memory is asked for.
        if (2 * count > 0x3FFFFFFF || image.offsets.ByteCount() > file.Size()) return kBadImageData;
        if (!image.computedByteCount && image.byteCounts.ByteCount() > file.Size()) return kBadImageData;
        // Running out of memory is no failure here. values_ stays empty, which tells Get to read
        // each entry from the file when it is wanted.
        if (values_.Allocate(2 * count) != kOk) return kOk;
        const std::span<uint32_t> all = values_.Span();
        TRY(ReadIntegers(file, header, image.offsets, 0, all.first(count)));
        // With a computed byte count the second half of values_ is left unfilled, and Get doesn't
        // look at it.
        if (image.computedByteCount) return kOk;
        return ReadIntegers(file, header, image.byteCounts, 0, all.subspan(count));
    }

    Result Get(uint32_t index, uint64_t* offset, uint64_t* byteCount) const {
        if (index >= image_->offsets.count) return kBadImageData;
        uint32_t start = 0;
        uint32_t count = image_->computedByteCount.value_or(0);
        if (!values_.empty()) {
            start = values_[index];
            // The byte counts follow the offsets in the one array: with 12 offsets, the count of
            // piece 3 is at 12 + 3 = 15.
            if (!image_->computedByteCount) count = values_[image_->offsets.count + index];
        } else {
            TRY(ReadWord(*file_, *header_, image_->offsets, index, &start));
            if (!image_->computedByteCount)
                TRY(ReadWord(*file_, *header_, image_->byteCounts, index, &count));
        }
        *offset = start;
        *byteCount = count;
        return kOk;
    }

private:
    FileBytes* file_ = nullptr;
    const Header* header_ = nullptr;
    const Image* image_ = nullptr;
    HostArray<uint32_t> values_;
};

// Reads the directory and decides everything that the band loop needs.
Result DescribeImage(FileBytes& file, const Header& header, const Directory& directory, const ImageDesc& desc,
                     const Layout& prepared, PixelFormat destination, Image& image) {
    // Must come first, as the lines below take inlineValue of these tags without looking at
    // isInline.
    TRY(CheckInline(directory));
    // If RowsPerStrip is there, the directory must list it after ImageLength.
    if (directory.Has(kRowsPerStrip) && !directory.Precedes(kImageLength, kRowsPerStrip))
        return kBadImageData;
    if (!directory.Has(kImageWidth) || !directory.Has(kImageLength) || !directory.Has(kPhotometric)) {
        return kBadImageData;
    }
    image.width = directory[kImageWidth].inlineValue;
    image.length = directory[kImageLength].inlineValue;
    // The destination was sized from the description, so a larger image is refused. A smaller one
    // is drawn, and the band loop stops at its last row.
    if (image.width > uint32_t(desc.width) || image.length > uint32_t(desc.height)) return kBadParameter;
    if (image.width == 0 || image.length == 0) return kBadImageData;
    image.format.order = header.order;
    image.format.photometric = directory[kPhotometric].inlineValue;
    if (image.format.photometric == kPalette && !directory.Has(kColorMap)) return kBadImageData;
    image.samples = Inline(directory[kSamplesPerPixel], 1);
    // With a single sample both arrangements are the same, so it counts as interleaved and avoids
    // the limits on separate planes.
    image.isPlanar = Inline(directory[kPlanarConfiguration], 1) == 2 && image.samples > 1;

    TRY(ChooseDecoder(directory, image));
    const uint32_t predictor = Inline(directory[kPredictor], 1);
    // Predictor 2 is taken only for LZW data, and only if the directory lists Compression before
    // it. In every other case a predictor that isn't 1 ends in a refusal.
    if (predictor == 2 && directory.Precedes(kCompression, kPredictor) && image.compression == 5) {
        image.format.flags |= kHorizontalPredictor;
    } else if (predictor != 1) {
        return kUnsupportedFeature;
    }
    TRY(ReadLayout(file, header, directory, prepared, image));
    TRY(ChoosePath(file, header, directory, destination, image));
    TRY(ReadAssociation(file, header, directory, image));
    // Separate planes of samples that are not drawn are not decoded at all.
    if (!image.isPlanar) image.format.skippedSamples = image.skippedSamples;
    if (image.format.photometric == kYCbCr)
        TRY(ReadYCbCrOptions(file, header, directory, image.format.options));

    if (image.isPlanar) {
        const uint32_t photometric = image.format.photometric;
        // Separate planes work for RGB of up to eight bits, for CMYK, and for grey with alpha, the
        // one path that sets steps. Palette and YCbCr images end up refused.
        const bool takesPlanes = (photometric == kRGBPhotometric && image.format.path != kPathRGB16 &&
                                  image.format.path != kPathRGBA16) ||
                                 photometric == kSeparated || !image.format.steps.empty();
        if (!takesPlanes) return kUnsupportedFeature;
    }
    TRY(CheckSampleFormat(file, header, directory));
    return kOk;
}

bool IsBlendingPremultipliedBlack(const BandDecodeParams& params) {
    // decodeOptions carries the graphics mode together with the kKeepColorSpace bit, which has to
    // be masked off before the mode is compared.
    return (params.decodeOptions & ~kKeepColorSpace) == uint16_t(GraphicsMode::kPremultipliedBlack);
}

// The destination byte of plane `plane`: RGB goes behind the alpha byte.
uint32_t PlaneByte(const Image& image, uint32_t plane) {
    // RGB planes 0, 1 and 2 go to bytes 1, 2 and 3, and plane 3, the alpha, to byte 0. CMYK planes
    // keep their number as their byte.
    if (image.format.photometric == kRGBPhotometric) return plane == 3 ? 0 : plane + 1;
    return plane;
}

int DestinationPixelSize(const Image& image) {
    // Separate planes are put together in pixels of four bytes, whatever the depth of a sample,
    // which matches the planeStride of 4 in the band loop.
    return image.isPlanar ? 32 : DestinationPixelSize(image.format);
}

Result DecodeBand(TIFFCodecInstance& self, DataSource& source, const BandDecodeParams& params,
                  const Layout& prepared, const ProgressScope& progress) {
    SourceBytes file(source);
    Header header;
    TRY(ReadHeader(file, &header));
    uint32_t offset = 0;
    // Index 1 skips nothing. TIFF_CDBandDecompress has already refused index 0, for which the
    // subtraction would wrap.
    TRY(SkipDirectories(file, header, prepared.imageIndex - 1, kBadImageData, &offset));
    Directory directory;
    TRY(ReadDirectory(file, header, offset, kMaxEntries, &directory));

    Image image;
    TRY(DescribeImage(file, header, directory, *params.imageDesc, prepared, params.dstPixMap.Format(),
                      image));
    PieceTable pieces;
    TRY(pieces.Load(file, header, image));

    const uint32_t firstRow = static_cast<uint32_t>(std::max(params.firstRow, 0));
    // The description may be taller than the image, so the end is cut to the image's length. A
    // band that lies wholly below it succeeds without drawing anything.
    const uint32_t endRow = std::min(static_cast<uint32_t>(std::max(params.endRow, 0)), image.length);
    if (firstRow >= endRow) return kOk;

    const RowFormat& base = image.format;
    const uint32_t pieceWidth = image.isTiled ? image.tileWidth : image.width;
    // Tiles are decoded at full width, so the rows need room for the whole last tile: 4 tiles of
    // 256 take 1024 pixels for an image 1000 wide.
    uint32_t paddedWidth = image.isTiled ? image.piecesAcross * image.tileWidth : image.width;
    if (base.IsYCbCr()) {
        const uint32_t h = base.options.subsamplingH;
        // Rounds up to whole groups of pixels that share their chroma: with a factor of 4, a width
        // of 101 becomes 104.
        paddedWidth = (paddedWidth + h - 1) / h * h;
    }
    PixelRows band;
    const int pixelSize = DestinationPixelSize(image);
    TRY(GetBandRows(params, pixelSize, static_cast<int>(paddedWidth), static_cast<int>(endRow - firstRow),
                    &band));
    const size_t destinationRowBytes = PackedRowBytes(paddedWidth, pixelSize);
    if (DestinationRowBytes(base, pieceWidth) > size_t(band.stride)) return kBadParameter;

    // The planes left out are the last ones of the file, so those drawn keep their numbers: five
    // samples with one skipped give planes 0 to 3.
    const uint32_t planes = image.isPlanar ? image.samples - image.skippedSamples : 1;
    // With four planes this isn't needed, because the last one writes the alpha byte itself.
    if (image.isPlanar && image.format.photometric == kRGBPhotometric && planes == 3) {
        // Planes fill R, G and B; the alpha byte is theirs to set.
        for (uint32_t y = 0; y < endRow - firstRow; ++y) {
            for (uint32_t x = 0; x < paddedWidth; ++x) band[y][4 * x] = 0xFF;
        }
    }

    // Drawing with premultiplied black blends the colours as they are stored, here, since only the codec
    // knows them to be premultiplied; everything else takes them straight.
    const bool blends = IsBlendingPremultipliedBlack(params) && pixelSize == 32 && !image.isPlanar;
    // The alpha is divided out of associated colours unless the caller draws with premultiplied
    // black, which wants them as they are stored.
    const bool straightens = image.isAssociated && !IsBlendingPremultipliedBlack(params);
    // Remembers the true destination before band is pointed at the temporary rows; the blend at
    // the end needs both.
    const PixelRows destination = band;
    HostArray<uint8_t> drawn;
    if (blends) {
        // Zeroed, so that pixels no strip writes don't bring stray memory into the blend.
        TRY(drawn.AllocateZeroed(destinationRowBytes * (endRow - firstRow)));
        band = {drawn.data(), ptrdiff_t(destinationRowBytes)};
    }

    HostArray<uint8_t> buffer;
    HostArray<uint8_t> scratch;
    // Counts the drawn planes' pieces of the whole image, while done starts from zero in each
    // band, so a band of only some rows ends below the total.
    const uint32_t total = image.piecesPerPlane * planes;
    uint32_t done = 0;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        RowFormat format = base;
        // Straightening needs the alpha and all the colours at once. Alpha is the last plane
        // drawn, so only that pass does it; interleaved images have a single pass, which is also
        // the last.
        format.straightens = straightens && plane + 1 == planes;
        if (image.isPlanar) {
            format.planeStride = 4;
            format.planeByte = PlaneByte(image, plane);
            if (!base.steps.empty()) format.steps = base.steps.subspan(plane, 1);
        }
        DecodeContext context{self, source, format, buffer};
        // Starts at the strip that holds the first row: for firstRow 50 and strips of 32 rows, top
        // is 50 / 32 * 32 = 32.
        for (uint32_t top = firstRow / image.rowsPerStrip * image.rowsPerStrip; top < endRow;
             top += image.rowsPerStrip) {
            // Also cuts the last strip at the end of the band, so rows below it are not asked for.
            const uint32_t rows = std::min(image.rowsPerStrip, endRow - top);
            const bool isWhole = top >= firstRow;
            // A band that begins inside a strip has the strip decoded apart, and takes its own rows of it.
            PixelRows target = band.From(top - std::min(top, firstRow));
            if (!isWhole) {
                TRY(scratch.Allocate(destinationRowBytes * rows));
                target = {scratch.data(), ptrdiff_t(destinationRowBytes)};
                // The band's rows go into the scratch rows first, because a plane writes only its
                // own byte of each pixel. Without this, copying back would wipe out the earlier
                // planes and the alpha fill. With top 32 and firstRow 50, scratch row 18 is band
                // row 0.
                for (uint32_t y = firstRow - top; y < rows; ++y) {
                    std::memcpy(target[y], band[y - (firstRow - top)], destinationRowBytes);
                }
            }
            const uint32_t row = top / image.rowsPerStrip;
            for (uint32_t across = 0; across < image.piecesAcross; ++across) {
                Strip strip{
                    .width = pieceWidth,
                    .rows = rows,
                    .destination = target.From(0, PackedRowBytes(size_t(across) * pieceWidth, pixelSize))};
                // Pieces are numbered left to right, then down, then plane after plane. With 12
                // pieces a plane and 4 across, plane 1, row 2, across 3 is 12 + 2 * 4 + 3 = 23.
                const uint32_t index = plane * image.piecesPerPlane + row * image.piecesAcross + across;
                TRY(pieces.Get(index, &strip.offset, &strip.byteCount));
                TRY(image.decoder(context, strip));
                TRY(progress.Report(++done, total));
            }
            if (!isWhole) {
                // Only the rows from firstRow on are taken; those above belong to an earlier band
                // and are dropped with the scratch rows.
                for (uint32_t y = firstRow - top; y < rows; ++y) {
                    std::memcpy(band[y - (firstRow - top)], target[y], destinationRowBytes);
                }
            }
        }
    }
    // Has to wait until every strip is decoded, so that each destination pixel is blended once
    // with its finished colour.
    if (blends) {
        for (uint32_t y = 0; y < endRow - firstRow; ++y)
            BlendPremultipliedBlack(band[y], destination[y], paddedWidth);
    }
    return kOk;
}

// Pixels of another colour space than RGB are offered in it: alone for CMYK or when the caller keeps colour
// spaces, first when the destination has it, and otherwise after the usual form.
Result OfferColourSpace(TIFFCodecInstance& self, BandDecodeParams& params, PixelFormat colourSpace) {
    CodecCapsRecord& caps = *params.capabilities;
    const PixelFormat wanted = caps.wantedPixelSize;
    if (colourSpace == kCMYK || params.decodeOptions & kKeepColorSpace) {
        TRY(OfferPixelFormats(params, self.decodeColourSpaceRecord, colourSpace));
        // Also clears flags set earlier in PrepareDecompress, such as kCapsBlends. Flags that must
        // survive have to be set after this call, as kCapsRevisitsRows is.
        caps.capsFlags = 0;
    } else if (params.dstPixMap.Format() == colourSpace) {
        TRY(OfferPixelFormats(params, self.decodeColourSpaceRecord, colourSpace, wanted));
        caps.capsFlags = 0;
    } else {
        TRY(OfferPixelFormats(params, self.decodeColourSpaceRecord, wanted, colourSpace));
    }
    return kOk;
}

}  // namespace

// Has to run before the first band: it stores the layout in the instance, and
// TIFF_CDBandDecompress checks the file against it. It works from the description alone and
// doesn't read the file.
Result TIFF_CDPrepareDecompress(TIFFCodecInstance& self, BandDecodeParams& params) {
    const ImageDescHandle desc = params.imageDesc;
    CodecCapsRecord& caps = *params.capabilities;
    const PixMap& destination = params.dstPixMap;
    const int destinationBits = HostImgPixelFormatDepth(destination.Format());
    caps.capsFlags = 0;
    caps.padWidth = caps.padHeight = 0;
    const DepthCode depth = desc->depth;
    // The depths offered as they are. 24 and 32 both ask for 32-bit pixels, and for any other
    // depth wantedPixelSize keeps the value it came with.
    if (OneOf(depth, 1, 2, 4, 8, 16, 34, 36, 40)) {
        caps.wantedPixelSize = depth;
    } else if (OneOf(depth, 24, 32)) {
        caps.wantedPixelSize = 32;
    }
    self.decodeDepth = depth;

    // A grey destination cannot show the colours of the image's own table.
    const ColorTable* table = destination.colorTable ? &*destination.colorTable : nullptr;
    for (const auto& [bits, grey] : {std::pair{8, 40}, {4, 36}, {2, 34}}) {
        // The flag needs a destination whose table is the grey one of its depth and an image with
        // a table of its own: an id of -1 or the same grey id leaves it unset.
        if (destinationBits == bits && table && table->seed == uint32_t(grey) && desc->colorTableId != -1 &&
            desc->colorTableId != grey) {
            caps.capsFlags |= kCapsRemapsColors;
        }
    }
    // Without tiles or strips in the description, the whole image is a single band. The code below
    // lowers this to one tile or strip height.
    caps.bandRowsMin = caps.bandRowsStep = desc->height;

    const Layout layout = LayoutOf(desc);
    // The blend of premultiplied colours is the codec's where it draws straight into the destination;
    // separate planes, which fill the destination one after the other, go through the host's buffer, as does
    // a colour space that is offered alone.
    if (depth == 32 && IsBlendingPremultipliedBlack(params) &&
        params.matrixKind <= MatrixKind::kTranslation && !params.clipRegion && layout.planar == 0) {
        caps.capsFlags |= kCapsBlends | kCapsReadsDestination;
    }
    self.decodeColourSpace = layout.colourSpace;
    params.colorSpaceInfo = nullptr;
    if (layout.colourSpace != "rgb "_cc) TRY(OfferColourSpace(self, params, layout.colourSpace));
    self.decodePlanar = layout.planar;
    // Each plane passes over all the rows of the band again, so rows are not finished in order
    // from top to bottom.
    if (layout.planar != 0) caps.capsFlags |= kCapsRevisitsRows;
    self.decodeTileWidth = layout.tileWidth;
    self.decodeTileHeight = layout.tileHeight;
    if (layout.tileWidth != 0) {
        const auto pad = [](int size, uint32_t step) {
            // The pixels missing to the next whole tile: a width of 1000 with tiles of 256 gives
            // 1024 - 1000 = 24, and an exact multiple gives 0.
            return static_cast<int16_t>((size + step - 1) / step * step - size);
        };
        caps.padWidth = std::max(caps.padWidth, pad(desc->width, layout.tileWidth));
        caps.padHeight = std::max(caps.padHeight, pad(desc->height, layout.tileHeight));
        caps.bandRowsMin = caps.bandRowsStep =
            static_cast<int16_t>(std::min<uint32_t>(layout.tileHeight, INT16_MAX));
    }
    self.decodeRowsPerStrip = layout.rowsPerStrip;
    if (layout.rowsPerStrip != 0) {
        caps.bandRowsMin = caps.bandRowsStep =
            static_cast<int16_t>(std::min<uint32_t>(layout.rowsPerStrip, INT16_MAX));
    }
    self.decodeImageIndex = layout.imageIndex;
    return kOk;
}

Result TIFF_CDBandDecompress(TIFFCodecInstance& self, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    DataSource source(params);
    const Layout prepared = LayoutOf(self);
    // DecodeBand subtracts 1 from the index without a check of its own.
    if (prepared.imageIndex == 0) return kBadImageData;
    Result result = DecodeBand(self, source, params, prepared, progress);
    // The next band starts from the header again.
    if (params.endRow < params.imageDesc->height) result = FirstFailure(result, source.SeekTo(0));
    return result;
}

// An equivalent description is answered as not implemented, so that the host compares it as well.
Result TIFF_CDCompareDescriptions(TIFFCodecInstance& self, ImageDescHandle desc, bool& equivalent) {
    // A null description counts as not equivalent and is answered with kOk. The comparison is with
    // the layout stored by the last PrepareDecompress.
    equivalent = desc && LayoutOf(desc) == LayoutOf(self);
    return equivalent ? kBadSelector : kOk;
}

}  // namespace zv::tiff
