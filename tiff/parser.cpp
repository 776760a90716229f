// The importer's reading of a directory: what the codec can decode of it, and how the host is to see it.
#include "frame/host/math.h"
#include "tiff/importer.h"
#include "tiff/layout.h"

namespace zv::tiff {
namespace {

// The largest signed 16-bit number. It also keeps the sums and products made of width and length
// small.
constexpr uint32_t kMaxDimension = 32767;

// Metadata mode implies relaxed mode, as TIFFParseDirectory sets them; it also leaves out the
// tests of whether the codec can draw the pixels.
struct Modes {
    bool isMetadata = false;
    bool isRelaxed = false;
};

// Runs before anything else looks at the directory, because the later steps use `inlineValue`
// without asking whether the value is held inline. Absent tags pass here; TIFFParseDirectory
// decides which ones are required.
Result CheckEntries(const Directory& directory, const Modes& modes) {
    for (const uint16_t tag :
         {kNewSubfileType, kImageWidth, kImageLength, kCompression, kPhotometric, kFillOrder,
          kSamplesPerPixel, kRowsPerStrip, kPlanarConfiguration, kT4Options, kT6Options, kResolutionUnit,
          kPredictor, kTileWidth, kTileLength, kInkSet, kYCbCrPositioning}) {
        if (directory.Has(tag) && !directory[tag].isInline) return kUnsupportedFeature;
    }
    for (const uint16_t tag : {kImageWidth, kImageLength}) {
        if (directory.Has(tag) && directory[tag].inlineValue > kMaxDimension) return kBadImageData;
    }
    // These tags have just the values 1 and 2 in TIFF 6.0.
    for (const uint16_t tag : {kFillOrder, kPlanarConfiguration, kInkSet}) {
        if (directory.Has(tag) && !OneOf(directory[tag].inlineValue, 1, 2)) return kUnsupportedFeature;
    }
    // Predictor 1 means none and passes with any compression. Predictor 2, horizontal
    // differencing, is taken with LZW only, and only where the compression entry comes before the
    // predictor.
    if (directory.Has(kPredictor)) {
        const uint32_t predictor = directory[kPredictor].inlineValue;
        const bool isLZW =
            directory.Precedes(kCompression, kPredictor) && directory[kCompression].inlineValue == 5;
        if (predictor != 1 && !(predictor == 2 && isLZW)) return kUnsupportedFeature;
    }
    for (const uint16_t tag : {kJPEGProc, kJPEGRestartInterval, kJPEGLosslessPredictors, kJPEGPointTransforms,
                               kJPEGQTables, kJPEGDCTables, kJPEGACTables}) {
        if (directory.Has(tag) && !modes.isRelaxed) return kUnsupportedFeature;
    }
    // Unlike the tables above, these two values are used later, as the place of the JPEG stream,
    // so they must also be inline.
    for (const uint16_t tag : {kJPEGInterchangeFormat, kJPEGInterchangeFormatLength}) {
        if (!directory.Has(tag)) continue;
        if (!modes.isRelaxed || !directory[tag].isInline) return kUnsupportedFeature;
    }
    // TIFF sorts entries by tag number, so in a well-formed directory the length (257) stands
    // before the rows per strip (278).
    if (directory.Has(kRowsPerStrip) && !modes.isRelaxed &&
        !directory.Precedes(kImageLength, kRowsPerStrip)) {
        return kBadImageData;
    }
    return kOk;
}

// Decides between tiles and strips, checks that the piece tags fit together, and records the tile
// size or rows per strip for Describe. A directory that mixes strip offsets with tile tags is
// refused.
Result CheckLayout(const Directory& directory, const Modes& modes, uint32_t width, uint32_t length,
                   uint32_t samples, bool isPlanar, ParsedImage* out) {
    PieceTags pieces;
    TRY(ReadPieceTags(directory, &pieces));
    if (pieces.isTiled) {
        const uint32_t tileWidth = pieces.tileWidth;
        const uint32_t tileLength = pieces.tileLength;
        // Partial tiles at the right and bottom count as whole ones. An image of 1000 by 600 in
        // tiles of 256 by 256 has 4 across and 3 down, so 12; with three separate planes it needs
        // 36.
        const uint64_t tiles = uint64_t((length + tileLength - 1) / tileLength) *
                               ((width + tileWidth - 1) / tileWidth) * (isPlanar ? samples : 1);
        if (pieces.offsets.count != tiles || pieces.byteCounts.count != tiles) return kBadImageData;
        out->tileWidth = tileWidth;
        out->tileLength = tileLength;
        return kOk;
    }
    const bool hasTileTag = directory.Has(kTileOffsets) || directory.Has(kTileByteCounts);
    if (pieces.offsets.present) {
        // Missing byte counts are accepted for one uncompressed strip with known bits per sample,
        // since its size then follows from the dimensions.
        if (!pieces.byteCounts.present &&
            !(directory.Has(kBitsPerSample) && Inline(directory[kCompression], 1) == 1 &&
              pieces.offsets.count == 1)) {
            return kBadImageData;
        }
        if (hasTileTag) return kBadImageData;
        if (directory.Has(kRowsPerStrip)) {
            uint32_t rows = directory[kRowsPerStrip].inlineValue;
            // Zero, or more rows than the image has, means a single strip. A value of 4294967295
            // for 600 rows becomes 600, and Describe then writes no strip extension.
            if (rows == 0 || rows > length) rows = length;
            out->rowsPerStrip = rows;
        }
        return kOk;
    }
    if (pieces.byteCounts.present || hasTileTag) return kBadImageData;
    // With no piece tags at all, relaxed mode goes on, as a JPEG thumbnail may be located by its
    // interchange tags instead.
    return modes.isRelaxed ? kOk : kBadImageData;
}

// Grey depths are 32 plus the bits, so 4 bits give 36 and 8 give 40; 16 bits have a pixel format
// of their own instead.
constexpr uint32_t GreyDepth(uint32_t bits) {
    return bits == 1 ? 33 : bits == 16 ? kGrey16 : 32 + bits;
}

// The depth code, pixel format and colour depth without alpha of a photometric combination that the codec
// decodes. Grey, RGB and palette images draw the first sample beyond their colour as alpha, and skip any
// further samples; CMYK images have no sample beyond their inks.
Result DescribePixels(FileBytes& file, const Header& header, const Directory& directory, TagRecord bits,
                      uint32_t compression, uint32_t width, bool isPlanar, ParsedImage* out) {
    const uint32_t photometric = directory[kPhotometric].inlineValue;
    const uint32_t samples = Inline(directory[kSamplesPerPixel], 1);
    const bool isPackBits = compression == 32773;
    switch (photometric) {
        // Both polarities of grey, white as zero and black as zero, get the same description.
        case 0:
        case 1:
            if (samples == 1) {
                if (!bits.present || !bits.isInline) return kBadImageData;
                const uint32_t b = bits.inlineValue;
                if (OneOf(b, 1, 2, 4, 8)) {
                    // One bit gives depth 1, while 2, 4 and 8 bits give 34, 36 and 40. Twelve
                    // bits, tested next, need an even width: two samples fill three bytes, so a
                    // row of 10 pixels ends exactly after byte 15.
                    out->depth = static_cast<DepthCode>(b == 1 ? 1 : 32 + b);
                } else if ((b == 12 && !isPlanar && compression == 1 && width % 2 == 0) ||
                           (b == 16 && !isPlanar && !isPackBits)) {
                    // The depth is that of 8-bit grey; the pixel format beside it tells that the
                    // samples are deeper.
                    out->depth = 40;
                    out->pixelFormat = kGrey16;
                } else {
                    return kUnsupportedFeature;
                }
                return kOk;
            }
            if (samples >= 2) {
                TRY(CheckExtraSamples(directory, samples - 1));
                uint32_t b = 0;
                TRY(ReadEqualBits(file, header, bits, samples, &b));
                if (!OneOf(b, 1, 2, 4, 8, 16) || (b == 16 && (isPlanar || isPackBits)))
                    return kUnsupportedFeature;
                // With alpha the image is described as 32 bits deep, which no longer shows that it
                // is grey; `depthWithoutAlpha` keeps that.
                out->depth = 32;
                if (b == 16) out->pixelFormat = kAlphaGrey16;
                out->depthWithoutAlpha = GreyDepth(b);
                return kOk;
            }
            return kUnsupportedFeature;
        case 2: {
            if (samples < 3) return kUnsupportedFeature;
            // Some directories give one value for all samples instead of one for each. The read
            // below therefore goes by the tag's count, not by the number of samples.
            if (bits.type != kShort || (bits.count != samples && bits.count != 1)) return kBadImageData;
            uint32_t b = 0;
            TRY(ReadEqualBits(file, header, bits, bits.count, &b));
            const bool hasAlpha = samples > 3;
            if (hasAlpha) TRY(CheckExtraSamples(directory, samples - 3));
            if (!OneOf(b, 4, 8, 16) || (b == 16 && (isPlanar || isPackBits))) return kUnsupportedFeature;
            out->depth = hasAlpha ? 32 : 24;
            if (hasAlpha) out->depthWithoutAlpha = b == 16 ? kRGB48 : 24;
            // For 8 bits or fewer the pixel format stays 0 and the depth alone describes the
            // pixels; 16-bit samples need a format of their own.
            if (b == 16) out->pixelFormat = hasAlpha ? kARGB64 : kRGB48;
            return kOk;
        }
        case 3: {
            if (!directory[kColorMap].IsInteger()) return kBadImageData;
            if (samples == 1) {
                if (!bits.isInline) return kBadImageData;
                if (!OneOf(bits.inlineValue, 1, 2, 4, 8)) return kUnsupportedFeature;
                out->depth = static_cast<DepthCode>(bits.inlineValue);
                return kOk;
            }
            if (samples < 2) return kUnsupportedFeature;
            TRY(CheckExtraSamples(directory, samples - 1));
            uint32_t b = bits.inlineValue;
            // A single inline value stands for all samples; otherwise there must be equal values
            // for each of them.
            if (!(bits.isInline && bits.count == 1)) TRY(ReadEqualBits(file, header, bits, samples, &b));
            if (b != 8 || compression != 1) return kUnsupportedFeature;
            // At depth 32 ReadRequested makes no colour table, since it does so for depths 1 to 8
            // only.
            out->depth = 32;
            out->depthWithoutAlpha = 8;
            return kOk;
        }
        case 5: {
            // Ink set 1 is CMYK, and also the default when the tag is missing. Exactly four
            // samples are taken, so there is no room for alpha.
            if (samples != 4 || Inline(directory[kInkSet], 1) != 1) return kUnsupportedFeature;
            uint32_t b = 0;
            TRY(ReadEqualBits(file, header, bits, 4, &b));
            if (b != 8) return kUnsupportedFeature;
            out->depth = 24;
            out->pixelFormat = kCMYK;
            return kOk;
        }
        case 6: {
            if (samples != 3 || compression != 1 || isPlanar) return kUnsupportedFeature;
            uint32_t b = 0;
            TRY(ReadEqualBits(file, header, bits, 3, &b));
            if (b != 8) return kUnsupportedFeature;
            const TagRecord& coefficients = directory[kYCbCrCoefficients];
            if (coefficients.present && (coefficients.type != kRational || coefficients.count != 3)) {
                return kBadImageData;
            }
            // TIFF 6.0 gives 2 by 2 as the subsampling when the tag is missing.
            std::array<uint32_t, 2> factors{2, 2};
            if (const TagRecord& subsampling = directory[kYCbCrSubSampling]; subsampling.present) {
                if (subsampling.count != 2) return kBadImageData;
                TRY(ReadIntegers(file, header, subsampling, 0, factors));
                if (!OneOf(factors[0], 1, 2, 4) || !OneOf(factors[1], 1, 2, 4)) return kUnsupportedFeature;
            }
            out->depth = 24;
            const uint32_t length = directory[kImageLength].inlineValue;
            // A size that is not a multiple of the factors is passed on through the tile fields:
            // 101 by 50 at 2 by 2 stores 2 and 2, which Describe writes as a tile extension. A
            // tiled image keeps its real tile size.
            if ((width % factors[0] != 0 || length % factors[1] != 0) && out->tileWidth == 0) {
                out->tileWidth = factors[0];
                out->tileLength = factors[1];
            }
            return kOk;
        }
        default: return kUnsupportedFeature;
    }
}

Result ReadColorTable(FileBytes& file, const Header& header, const TagRecord& colorMap, DepthCode depth,
                      OwnedColorTable& out) {
    if (!colorMap.IsInteger()) return kBadImageData;
    // Depth 4 gives 16 entries and depth 8 gives 256, which is all that `colours` holds, so the
    // caller must keep the depth to 8 or less.
    const size_t count = size_t{1} << depth;
    std::array<HostRGB, 256> colours;
    TRY(ReadColorMap(file, header, colorMap, std::span(colours).first(count)));
    OwnedColorTable table;
    TRY(HostDrawNewColorTable(count, table.Out()));
    ColorTable& entries = *table.Get();
    // A fresh seed marks this as a different table from any that the host has seen.
    entries.seed = HostDrawNewColorSeed();
    entries.flags = 0x8000;
    for (size_t i = 0; i < count; ++i) entries.entries[i] = {0x8000, colours[i]};
    // Handed over only once it is complete, so a failure leaves `out` as it was.
    out = std::move(table);
    return kOk;
}

// A SHORT is whole dots; a rational is scaled by the unit. One that is not above zero, or that comes so
// close to it that it rounds to zero, says nothing: a scale made of it would mirror the image or empty it.
Result ReadResolution(FileBytes& file, const Header& header, const TagRecord& tag, Fixed unit, Fixed* out) {
    Fixed resolution = 0;
    if (tag.type == kShort) {
        resolution = HostFixFromRatio(tag.inlineValue, 1);
    } else if (tag.type == kRational || tag.type == kSRational) {
        uint32_t numerator = 0;
        uint32_t denominator = 0;
        TRY(ReadRational(file, header, tag, 0, &numerator, &denominator));
        // A zero denominator is no error: the caller's value stays and the image can still be
        // opened.
        if (denominator == 0) return kOk;
        const bool isSigned = tag.type == kSRational;
        // The words are read as unsigned, so those of a signed rational are reinterpreted here.
        // That way -72/-1 comes out as 72, and -72/1 is dropped below.
        const int64_t n = isSigned ? int64_t(int32_t(numerator)) : int64_t(numerator);
        const int64_t d = isSigned ? int64_t(int32_t(denominator)) : int64_t(denominator);
        // With the centimetre unit, 100 dots per centimetre become 254 per inch.
        resolution = HostFixMultiply(HostFixFromRatio(n, d), unit);
    } else {
        return kBadImageData;
    }
    if (resolution > 0) *out = resolution;
    return kOk;
}

// Whether the compression is one that can be drawn, and the bits per sample it implies where the
// directory gives none: the fax codings are 1-bit, and so is an uncompressed single strip whose byte
// count is exactly that of 1-bit rows.
Result CheckCompression(const Directory& directory, Modes modes, uint32_t compression, uint32_t index,
                        uint32_t width, uint32_t length, TagRecord* bits) {
    // Stands in for a missing BitsPerSample entry, so that DescribePixels can treat the image like
    // one that has the tag.
    const TagRecord oneBit{.present = true, .type = kShort, .isInline = true, .count = 1, .inlineValue = 1};
    switch (compression) {
        case 5:
        case 32773: return kOk;
        case 1: {
            const TagRecord& counts = directory[kStripByteCounts];
            // For 100 by 50 pixels a 1-bit row takes 13 bytes, so the strip must have exactly 650.
            // With any other count `bits` stays absent, and DescribePixels judges the image
            // without it.
            if (!bits->present && !PieceTagsOf(directory).isTiled && directory[kStripOffsets].count == 1 &&
                counts.isInline && counts.count == 1 &&
                counts.inlineValue == (width + 7) / 8 * uint64_t(length)) {
                *bits = oneBit;
            }
            return kOk;
        }
        case 2:
        case 3:
        case 4:
            if (!bits->present) {
                *bits = oneBit;
                return kOk;
            }
            return bits->isInline && bits->inlineValue == 1 ? kOk : kUnsupportedFeature;
        case kOldJPEGCompression: return modes.isRelaxed ? kOk : kUnsupportedFeature;
        // The new-style JPEG is taken for the first image only, while the old style may also be a
        // later one.
        case kJPEGCompression: return modes.isRelaxed && index == 1 ? kOk : kUnsupportedFeature;
        default: return kUnsupportedFeature;
    }
}

// The directory of the current image, which is the index-th in the file.
Result ReadCurrentDirectory(const ImportTIFF& self, ImportWindow& file, Header* header, uint32_t* index,
                            Directory* directory) {
    // Opening comes first because it allocates the buffer and learns the size, without which Fetch
    // refuses to read.
    TRY(file.Open());
    TRY(ReadHeader(file, header));
    TRY(CurrentImageIndex(self, index));
    uint32_t offset = 0;
    // CurrentImageIndex never yields zero, so the subtraction cannot wrap; image 1 skips nothing.
    TRY(SkipDirectories(file, *header, *index - 1, kBadParameter, &offset));
    return ReadDirectory(file, *header, offset, UINT16_MAX, directory);
}

// What the request asks for beside the pixels' description: colour table, resolution, metadata, profile.
Result ReadRequested(ImportWindow& file, const Header& header, const Directory& directory, uint32_t index,
                     const ParseRequest& request, ParsedImage* out) {
    // Needs the depth that DescribePixels has set. In metadata mode the depth is still 0, so no
    // table is read.
    if (request.wantsColorTable && Inline(directory[kPhotometric], 0) == 3 && directory.Has(kColorMap) &&
        out->depth >= 1 && out->depth <= 8) {
        TRY(ReadColorTable(file, header, directory[kColorMap], out->depth, out->colorTable));
    }
    constexpr Fixed kCentimetresPerInch = 0x28A3D;  // 2.54
    // A missing unit counts as 2, the inch. Unit 1, which has no absolute measure, is left
    // unscaled as well.
    const Fixed unit = Inline(directory[kResolutionUnit], 2) == 3 ? kCentimetresPerInch : kFixedOne;
    if (request.wantsResolution && directory.Has(kXResolution)) {
        TRY(ReadResolution(file, header, directory[kXResolution], unit, &out->resolution.horizontal));
    }
    if (request.wantsResolution && directory.Has(kYResolution)) {
        TRY(ReadResolution(file, header, directory[kYResolution], unit, &out->resolution.vertical));
    }
    if (request.metadata) TRY(TIFFDirectoryToUserData(file, header, directory, index, request.metadata));
    if (request.wantsProfile && directory.Has(kInterColorProfile)) {
        TRY(TIFFReadTagBytes(file, directory[kInterColorProfile], out->profile));
    }
    return kOk;
}

}  // namespace

// Reads the current directory, checks its entries, then its layout, compression and pixels, and
// last collects what the request asks for. Each step relies on the ones before it. `out` is filled
// along the way, so after an error it may be partly set; callers pass a fresh ParsedImage.
Result TIFFParseDirectory(const ImportTIFF& self, const ParseRequest& request, ParsedImage* out) {
    uint32_t flags = 0;
    Ignore(Call(self.target, importer::GetFlags, &flags));
    // Metadata requests are relaxed whatever the flags say, so that the items of an image can be
    // listed even when the codec cannot draw it.
    const Modes modes{.isMetadata = request.metadata != nullptr,
                      .isRelaxed = request.metadata != nullptr || (flags & kRelaxedFlag) != 0};
    ImportWindow file(self);
    Header header;
    uint32_t index = 1;
    Directory directory;
    TRY(ReadCurrentDirectory(self, file, &header, &index, &directory));

    TRY(CheckEntries(directory, modes));
    const uint32_t width = Inline(directory[kImageWidth], 0);
    const uint32_t length = Inline(directory[kImageLength], 0);
    out->bounds = HostRect::OfSize(static_cast<int>(width), static_cast<int>(length));
    if (directory.Has(kCompression)) out->compression = directory[kCompression].inlineValue;
    if (modes.isRelaxed) {
        // Only relaxed mode fills these, and ImportTIFFGetImageDesc and
        // ImportTIFFGetDataOffsetAndSize take a nonzero length as the sign of an embedded JPEG.
        out->jpegOffset = Inline(directory[kJPEGInterchangeFormat], 0);
        out->jpegLength = Inline(directory[kJPEGInterchangeFormatLength], 0);
    }
    out->hasExifIFD = directory.Has(kExifIFD);

    if (!modes.isRelaxed) {
        // In relaxed mode these tags may be missing, and an absent width or length then gives
        // empty bounds.
        if (!directory.Has(kImageWidth) || !directory.Has(kImageLength) || !directory.Has(kPhotometric)) {
            return kBadImageData;
        }
        if (directory[kPhotometric].inlineValue == 3 && !directory.Has(kColorMap)) return kBadImageData;
    }
    const uint32_t samples = Inline(directory[kSamplesPerPixel], 1);
    // With a single sample, separate planes and interleaved samples are the same thing, so the
    // image is not treated as planar.
    const bool isPlanar = Inline(directory[kPlanarConfiguration], 1) == 2 && samples > 1;
    TRY(CheckLayout(directory, modes, width, length, samples, isPlanar, out));

    const uint32_t compression = out->compression.value_or(1);
    // A copy, because CheckCompression may replace it with a 1-bit entry; the directory keeps what
    // the file says.
    TagRecord bits = directory[kBitsPerSample];
    if (!modes.isMetadata) TRY(CheckCompression(directory, modes, compression, index, width, length, &bits));
    // Reversed bit order is accepted for the fax codings only, and this holds in metadata mode
    // too.
    if (Inline(directory[kFillOrder], 1) == 2 && !OneOf(compression, 2, 3, 4)) return kUnsupportedFeature;

    // The JPEG directories that relaxed mode lets through are drawn by the host's JPEG importer, not by the
    // codec, whose depth rules they do not meet; every other image is described as the codec will draw it.
    if (modes.isRelaxed && OneOf(compression, kOldJPEGCompression, kJPEGCompression)) {
        if (!modes.isMetadata) out->depth = 24;
    } else if (!modes.isMetadata) {
        TRY(DescribePixels(file, header, directory, bits, compression, width, isPlanar, out));
    }
    if (isPlanar) {
        const uint32_t photometric = Inline(directory[kPhotometric], 0);
        // Separate planes are drawn for RGB, for CMYK, and for grey with at least one extra
        // sample. Metadata mode skips the test but still records that the image is planar.
        const bool takesPlanes = photometric == 2 || photometric == 5 || (photometric <= 1 && samples >= 2);
        if (!modes.isMetadata && !takesPlanes) return kUnsupportedFeature;
        out->planar = 1;
    }
    TRY(CheckSampleFormat(file, header, directory));
    // Comes last, so that nothing is added to the caller's metadata list for a directory that
    // fails a check above.
    return ReadRequested(file, header, directory, index, request, out);
}

}  // namespace zv::tiff
