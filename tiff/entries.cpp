/*
 * Reads the header and directories of a TIFF file and fetches tag values in the file's byte order.
 * ReadHeader comes first, as the other readers need its order and SkipDirectories its first
 * offset. ReadDirectory then turns a directory into records, one slot for each listed tag, and the
 * functions after it take their values from those records. A record carries at most its first
 * value; longer data stays in the file until a reader asks for it.
 */
#include "tiff/entries.h"

#include <cstring>
#include <optional>

namespace zv::tiff {
namespace {

// A tag's index here is its slot in Directory, so a new tag must go in at its sorted place and
// kSlots must grow with it. Tags not listed are dropped while reading.
constexpr auto kListedTags = std::to_array<uint16_t>({
    kNewSubfileType,
    kImageWidth,
    kImageLength,
    kBitsPerSample,
    kCompression,
    kPhotometric,
    kFillOrder,
    kDocumentName,
    kImageDescription,
    kMake,
    kModel,
    kStripOffsets,
    kOrientation,
    kSamplesPerPixel,
    kRowsPerStrip,
    kStripByteCounts,
    kMinSampleValue,
    kMaxSampleValue,
    kXResolution,
    kYResolution,
    kPlanarConfiguration,
    kT4Options,
    kT6Options,
    kResolutionUnit,
    kTransferFunction,
    kSoftware,
    kDateTime,
    kArtist,
    kHostComputer,
    kPredictor,
    kWhitePoint,
    kPrimaryChromaticities,
    kColorMap,
    kTileWidth,
    kTileLength,
    kTileOffsets,
    kTileByteCounts,
    kInkSet,
    kExtraSamples,
    kSampleFormat,
    kTransferRange,
    kJPEGProc,
    kJPEGInterchangeFormat,
    kJPEGInterchangeFormatLength,
    kJPEGRestartInterval,
    kJPEGLosslessPredictors,
    kJPEGPointTransforms,
    kJPEGQTables,
    kJPEGDCTables,
    kJPEGACTables,
    kYCbCrCoefficients,
    kYCbCrSubSampling,
    kYCbCrPositioning,
    kReferenceBlackWhite,
    kCopyright,
    kModelPixelScale,
    kIntergraphMatrix,
    kModelTiepoint,
    kPrivate34117,
    kPrivate34118,
    kModelTransformation,
    kPhotoshopResources,
    kExifIFD,
    kInterColorProfile,
    kGeoKeyDirectory,
    kGeoDoubleParams,
    kGeoAsciiParams,
    kGPSInfo,
});
// SlotOf uses a binary search and its result indexes records_, so a wrong order or count has to
// stop the build.
static_assert(std::ranges::is_sorted(kListedTags) && kListedTags.size() == Directory::kSlots);

// The slot of a listed tag, or none.
std::optional<size_t> SlotOf(uint16_t tag) {
    const auto* found = std::ranges::lower_bound(kListedTags, tag);
    if (found == kListedTags.end() || *found != tag) return {};
    return found - kListedTags.begin();
}

}  // namespace

const TagRecord& Directory::operator[](uint16_t tag) const {
    // Shared by unlisted tags, so a caller can test present on whatever comes back without a null
    // check.
    static constexpr TagRecord kAbsent{};
    const std::optional<size_t> slot = SlotOf(tag);
    return slot ? records_[*slot] : kAbsent;
}

bool Directory::Precedes(uint16_t first, uint16_t second) const {
    // Compares places in the file's directory, not tag numbers; false if either tag is missing.
    return Has(first) && Has(second) && (*this)[first].position < (*this)[second].position;
}

void Directory::Keep(const TagRecord& record) {
    // When a directory repeats a tag, the last entry replaces the earlier ones.
    if (const std::optional<size_t> slot = SlotOf(record.tag)) records_[*slot] = record;
}

Result ReadDirectory(FileBytes& file, const Header& header, uint32_t offset, uint32_t maxEntries,
                     Directory* out) {
    *out = {};
    // Counts the unlisted entries too, so positions reflect the order in the file and may have
    // gaps among the kept records.
    uint16_t position = 0;
    return ForEachEntry(file, header, offset, maxEntries, [&](TagRecord record) {
        record.position = position++;
        out->Keep(record);
        return kOk;
    });
}

Result FileBytes::Copy(uint64_t offset, MutableBytes destination) {
    // Checked as a whole before the first fetch, and by subtraction so that a huge offset cannot
    // wrap. An empty range right at the end of the file passes.
    if (offset > Size() || destination.size() > Size() - offset) return kBadImageData;
    while (!destination.empty()) {
        const size_t count = std::min(destination.size(), kMaxFetch);
        Bytes piece;
        TRY(Fetch(offset, count, &piece));
        std::memcpy(destination.data(), piece.data(), count);
        destination = destination.subspan(count);
        offset += count;
    }
    return kOk;
}

Result FileBytes::CopyToHandle(uint64_t offset, uint64_t count, OwnedHandle& out) {
    out.Reset();
    // The range is checked before allocating, so a count larger than the file does not reserve
    // memory for nothing.
    if (offset > Size() || count > Size() - offset) return kBadImageData;
    OwnedHandle block;
    TRY(HostMemNewBlock(count, block.Out()));
    TRY(Copy(offset, ContentsOf(block)));
    // Handed over only after the whole copy has succeeded; on failure out stays empty.
    out = std::move(block);
    return kOk;
}

Result ReadHeader(FileBytes& file, Header* out) {
    Bytes bytes;
    TRY(file.Fetch(0, kHeaderBytes, &bytes));
    // Both bytes of the mark are equal, so it can be read before the byte order is known.
    if (bytes[0] == 'I' && bytes[1] == 'I') {
        out->order = std::endian::little;
    } else if (bytes[0] == 'M' && bytes[1] == 'M') {
        out->order = std::endian::big;
    } else {
        return kBadImageData;
    }
    if (Load<uint16_t>(&bytes[2], out->order) != 42) return kBadImageData;
    out->firstDirectory = Load<uint32_t>(&bytes[4], out->order);
    return kOk;
}

Result NextDirectory(FileBytes& file, const Header& header, uint32_t offset, uint32_t* out) {
    Bytes bytes;
    TRY(file.Fetch(offset, 2, &bytes));
    const uint16_t count = Load<uint16_t>(bytes.data(), header.order);
    // The link to the next directory follows the 2-byte count and the entries: for 10 entries of
    // 12 bytes at offset 8, it lies at 8 + 2 + 120 = 130. The 64-bit sum keeps offsets near 4 GB
    // from wrapping.
    TRY(file.Fetch(uint64_t(offset) + 2 + kEntryBytes * count, 4, &bytes));
    *out = Load<uint32_t>(bytes.data(), header.order);
    return kOk;
}

// Follows `steps` links from the first directory; 0 steps give the header's offset as it stands.
// chainEnds is the caller's choice of result for a chain that is too short, and out is left alone
// in that case.
Result SkipDirectories(FileBytes& file, const Header& header, uint32_t steps, Result chainEnds,
                       uint32_t* out) {
    // A directory takes at least 6 bytes, so a chain of more links than that many fit in the file comes back
    // on itself: an index beyond that is past the chain's end, however the description came by it.
    if (steps > file.Size() / 6) return chainEnds;
    uint32_t offset = header.firstDirectory;
    for (uint32_t i = 0; i < steps; ++i) {
        // The same variable can be input and output, because NextDirectory takes the offset by
        // value.
        TRY(NextDirectory(file, header, offset, &offset));
        if (IsLastDirectory(offset)) return chainEnds;
    }
    *out = offset;
    return kOk;
}

// `entry` must hold all 12 bytes, and `offset` is the entry's own place in the file.
TagRecord DecodeEntry(Bytes entry, uint64_t offset, std::endian order) {
    TagRecord record{.present = true,
                     .tag = Load<uint16_t>(&entry[0], order),
                     .type = Load<uint16_t>(&entry[2], order),
                     .count = Load<uint32_t>(&entry[4], order)};
    record.valueSize = ValueSize(record.type);
    record.isInline = record.ByteCount() <= 4;
    if (record.isInline) {
        // Points at the value field inside the entry, so ReadWord and ReadIntegers fetch inline
        // and distant values in the same way. For an entry at offset 10 that is 18.
        record.valueOffset = static_cast<uint32_t>(offset + 8);
        // Short values sit at the front of the field, so each is read at its own width: a
        // big-endian SHORT 5 is stored as 00 05 00 00, which would read as 327680 if taken as a
        // LONG. Where several values fit, this is the first.
        switch (record.valueSize) {
            case 1: record.inlineValue = entry[8]; break;
            case 2: record.inlineValue = Load<uint16_t>(&entry[8], order); break;
            default: record.inlineValue = Load<uint32_t>(&entry[8], order); break;
        }
    } else {
        record.valueOffset = Load<uint32_t>(&entry[8], order);
    }
    return record;
}

Result ReadWord(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t index, uint32_t* out) {
    // Values of 8 bytes are read as words of 4, so index counts words there: a single rational has
    // words 0 and 1, and index 2 is refused.
    const uint32_t size = std::min<uint32_t>(tag.valueSize, 4);
    if (uint64_t(index) * size >= tag.ByteCount()) return kBadImageData;
    Bytes bytes;
    TRY(file.Fetch(uint64_t(tag.valueOffset) + uint64_t(index) * size, size, &bytes));
    switch (size) {
        case 1: *out = bytes[0]; break;
        case 2: *out = Load<uint16_t>(bytes.data(), header.order); break;
        default: *out = Load<uint32_t>(bytes.data(), header.order); break;
    }
    return kOk;
}

Result ReadIntegers(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t first,
                    std::span<uint32_t> out) {
    if (!tag.IsInteger()) return kBadImageData;
    // An empty request is allowed even at first == count; anything reaching past the last value is
    // refused before out is touched.
    if (first > tag.count || out.size() > tag.count - first) return kBadImageData;
    // Sized for 4-byte values, so a group fits one fetch at either width; SHORTs use half of it.
    constexpr size_t kGroup = FileBytes::kMaxFetch / 4;
    while (!out.empty()) {
        const size_t count = std::min(out.size(), kGroup);
        Bytes bytes;
        TRY(file.Fetch(uint64_t(tag.valueOffset) + uint64_t(first) * tag.valueSize, count * tag.valueSize,
                       &bytes));
        if (tag.valueSize == 2) {
            for (size_t i = 0; i < count; ++i) out[i] = Load<uint16_t>(&bytes[2 * i], header.order);
        } else {
            for (size_t i = 0; i < count; ++i) out[i] = Load<uint32_t>(&bytes[4 * i], header.order);
        }
        out = out.subspan(count);
        first += static_cast<uint32_t>(count);
    }
    return kOk;
}

Result ReadRational(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t index,
                    uint32_t* numerator, uint32_t* denominator) {
    // The index counts whole rationals here, unlike in ReadWord. A denominator of 0 is passed on
    // for the caller to deal with.
    if (index >= tag.count || tag.valueSize != 8) return kBadImageData;
    Bytes bytes;
    TRY(file.Fetch(uint64_t(tag.valueOffset) + 8ull * index, 8, &bytes));
    *numerator = Load<uint32_t>(&bytes[0], header.order);
    *denominator = Load<uint32_t>(&bytes[4], header.order);
    return kOk;
}

Result ReadColorMap(FileBytes& file, const Header& header, const TagRecord& tag, std::span<HostRGB> out) {
    if (!tag.IsInteger()) return kBadImageData;
    TagRecord values = tag;
    // A single LONG is taken as the file offset of a table of SHORTs, and a record describing that
    // table stands in for the tag.
    if (tag.type == kLong && tag.count == 1) {
        values = {.present = true,
                  .type = kShort,
                  .count = uint32_t(3 * out.size()),
                  .valueSize = 2,
                  .valueOffset = tag.inlineValue};
    }
    if (values.count < 3 * out.size()) return kBadImageData;
    const uint32_t n = static_cast<uint32_t>(out.size());
    // Holds one colour channel, so out may have 256 entries at most.
    std::array<uint32_t, 256> channel;
    for (uint32_t c = 0; c < 3; ++c) {
        // The map stores all reds, then all greens, then all blues. With 16 colours the greens
        // start at index 16 and the blues at 32, and the map needs 48 values.
        TRY(ReadIntegers(file, header, values, c * n, std::span(channel).first(n)));
        for (uint32_t i = 0; i < n; ++i) {
            const auto value = static_cast<uint16_t>(channel[i]);
            (c == 0 ? out[i].red : c == 1 ? out[i].green : out[i].blue) = value;
        }
    }
    return kOk;
}

PieceTags PieceTagsOf(const Directory& directory) {
    if (!directory.Has(kTileWidth) && !directory.Has(kTileLength)) {
        return {.offsets = directory[kStripOffsets], .byteCounts = directory[kStripByteCounts]};
    }
    // One tile dimension is enough to call the image tiled, but its offsets and byte counts may
    // still be stored under the strip tags; those serve where the tile tags are absent.
    const auto either = [&](uint16_t tileTag, uint16_t stripTag) {
        return directory.Has(tileTag) ? directory[tileTag] : directory[stripTag];
    };
    return {.isTiled = true,
            .offsets = either(kTileOffsets, kStripOffsets),
            .byteCounts = either(kTileByteCounts, kStripByteCounts)};
}

Result ReadEqualBits(FileBytes& file, const Header& header, const TagRecord& bits, uint32_t count,
                     uint32_t* out) {
    // The type and count must match exactly, and a count of 0 is refused because there would be no
    // first value to return.
    if (bits.type != kShort || bits.count != count || count == 0) return kBadImageData;
    std::array<uint32_t, 64> values;
    for (uint32_t first = 0; first < count; first += uint32_t(values.size())) {
        const uint32_t n = std::min<uint32_t>(count - first, uint32_t(values.size()));
        TRY(ReadIntegers(file, header, bits, first, std::span(values).first(n)));
        // The first sample sets the depth that the samples in later groups are compared with too:
        // 8, 8, 8 gives 8, while 5, 6, 5 is unsupported. out is already set when a later sample
        // differs.
        if (first == 0) *out = values[0];
        for (uint32_t i = 0; i < n; ++i) {
            if (values[i] != *out) return kUnsupportedFeature;
        }
    }
    return kOk;
}

Result ReadPieceTags(const Directory& directory, PieceTags* out) {
    *out = PieceTagsOf(directory);
    // Strips return without further checks, so their offsets and byte counts may still be absent.
    if (!out->isTiled) return kOk;
    if (!directory.Has(kTileWidth) || !directory.Has(kTileLength) || !out->offsets.present ||
        !out->byteCounts.present) {
        return kBadImageData;
    }
    out->tileWidth = directory[kTileWidth].inlineValue;
    out->tileLength = directory[kTileLength].inlineValue;
    // TIFF 6.0 requires tile sides to be multiples of 16: 256 passes, 100 does not. Ruling out 0
    // also keeps later divisions by a side defined.
    const auto isSide = [](uint32_t side) { return side != 0 && side % 16 == 0; };
    return isSide(out->tileWidth) && isSide(out->tileLength) ? kOk : kBadImageData;
}

Result CheckExtraSamples(const Directory& directory, uint32_t extras) {
    const TagRecord& extra = directory[kExtraSamples];
    // Compares just the number of extra samples, not their meaning; a file without the tag is
    // accepted.
    return !extra.present || extra.count == extras ? kOk : kUnsupportedFeature;
}

Result CheckSampleFormat(FileBytes& file, const Header& header, const Directory& directory) {
    const TagRecord& sampleFormat = directory[kSampleFormat];
    if (!sampleFormat.present) return kOk;
    // The limit of 4 matches the array below, which the read would otherwise overrun.
    if (sampleFormat.type != kShort || sampleFormat.count > 4) return kBadImageData;
    std::array<uint32_t, 4> values;
    TRY(ReadIntegers(file, header, sampleFormat, 0, std::span(values).first(sampleFormat.count)));
    for (uint32_t i = 0; i < sampleFormat.count; ++i) {
        // Format 1 is unsigned integer and 4 is undefined data; signed and floating-point samples
        // are reported as unsupported rather than as a damaged file.
        if (!OneOf(values[i], 1, 4)) return kUnsupportedFeature;
    }
    return kOk;
}

}  // namespace zv::tiff
