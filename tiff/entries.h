// The reader of TIFF directories (TIFF 6.0, section 2) that the importer and the codec share. Both see the
// file through a FileBytes: the importer through its base's ReadData, the codec through its data source.
#pragma once

#include "frame/bytes/endian.h"
#include "frame/owners.h"
#include "tiff/field_types.h"
#include "tiff/tags.h"

namespace zv::tiff {

// Bytes of one value; types outside the standard's count as bytes.
constexpr uint32_t ValueSize(uint16_t type) {
    switch (type) {
        case kShort:
        case kSShort: return 2;
        case kLong:
        case kSLong:
        case kFloat: return 4;
        case kRational:
        case kSRational:
        case kDouble: return 8;
        default: return 1;
    }
}

inline constexpr size_t kHeaderBytes = 8;
inline constexpr size_t kEntryBytes = 12;
inline constexpr uint32_t kMaxEntries = 10000;

// An entry of a directory, all zeros when the tag is absent.
struct TagRecord {
    bool present = false;
    uint16_t tag = 0;
    uint16_t type = 0;
    bool isInline = false;
    uint32_t count = 0;
    uint32_t valueSize = 0;
    uint32_t inlineValue = 0;  // 0 unless inline
    uint32_t valueOffset = 0;  // of the values in the file; for an inline value, of the entry's value field
    uint16_t position = 0;     // among the directory's entries, which come in the order of their tags

    uint64_t ByteCount() const { return uint64_t(count) * valueSize; }
    bool IsInteger() const { return type == kShort || type == kLong; }
};

// The tag's inline value, which is 0 for one that is not inline; `absent` for a missing tag.
inline uint32_t Inline(const TagRecord& tag, uint32_t absent) {
    return tag.present ? tag.inlineValue : absent;
}

// The bytes of a file, fetched by offset.
class FileBytes {
public:
    virtual ~FileBytes() = default;

    virtual uint64_t Size() const = 0;
    // `count`, at most kMaxFetch, readable until the next fetch; kBadImageData where the file ends first.
    virtual Result Fetch(uint64_t offset, size_t count, Bytes* out) = 0;

    static constexpr size_t kMaxFetch = 4096;

    // Any number of bytes, in pieces.
    Result Copy(uint64_t offset, MutableBytes destination);
    // The bytes into a new handle, made once the file is known to hold them.
    Result CopyToHandle(uint64_t offset, uint64_t count, OwnedHandle& out);
};

struct Header {
    std::endian order = std::endian::big;
    uint32_t firstDirectory = 0;
};

// "II" or "MM", then 42; else kBadImageData.
Result ReadHeader(FileBytes& file, Header* out);

// Ends a chain of directories.
constexpr bool IsLastDirectory(uint32_t next) {
    return next == 0 || next == 0x80008;
}

// The directory `steps` links after the first; `chainEnds` when the chain ends before.
Result SkipDirectories(FileBytes& file, const Header& header, uint32_t steps, Result chainEnds,
                       uint32_t* out);

// The offset of the directory after the one at `offset`.
Result NextDirectory(FileBytes& file, const Header& header, uint32_t offset, uint32_t* out);

// Decodes the 12 bytes of an entry that lies at `offset` in the file.
TagRecord DecodeEntry(Bytes entry, uint64_t offset, std::endian order);

// Calls `each(record)` for every entry of the directory at `offset`, stopping at its first failure.
template <class Each>
Result ForEachEntry(FileBytes& file, const Header& header, uint32_t offset, uint32_t maxEntries, Each each) {
    Bytes bytes;
    TRY(file.Fetch(offset, 2, &bytes));
    const uint16_t count = Load<uint16_t>(bytes.data(), header.order);
    if (count > maxEntries) return kBadImageData;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = uint64_t(offset) + 2 + kEntryBytes * i;
        TRY(file.Fetch(at, kEntryBytes, &bytes));
        TRY(each(DecodeEntry(bytes, at, header.order)));
    }
    return kOk;
}

// The entries of one directory whose tags are in the list above; a later entry of a tag replaces an earlier.
class Directory {
public:
    // An empty record for a tag that is absent or not listed.
    const TagRecord& operator[](uint16_t tag) const;
    bool Has(uint16_t tag) const { return (*this)[tag].present; }

    // The entries in the order of the file, and whether `first` comes before `second`.
    bool Precedes(uint16_t first, uint16_t second) const;

    void Keep(const TagRecord& record);

    static constexpr size_t kSlots = 68;

private:
    std::array<TagRecord, kSlots> records_{};
};

// Reads the directory at `offset`; more than `maxEntries` entries is kBadImageData.
Result ReadDirectory(FileBytes& file, const Header& header, uint32_t offset, uint32_t maxEntries,
                     Directory* out);

// Value `index` of a SHORT or LONG tag (of any integer or rational type, as a word of its values).
Result ReadWord(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t index, uint32_t* out);

// Values `first` to `first + out.size()` of a SHORT or LONG tag; kBadImageData for another type.
Result ReadIntegers(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t first,
                    std::span<uint32_t> out);

// The two words of a RATIONAL value.
Result ReadRational(FileBytes& file, const Header& header, const TagRecord& tag, uint32_t index,
                    uint32_t* numerator, uint32_t* denominator);

// The tags that say where the pieces of the image lie. An image that gives a tile size is tiled; older
// writers put the offsets and byte counts of its tiles in the strip tags, which stand in for tile tags that
// are absent.
struct PieceTags {
    bool isTiled = false;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TagRecord offsets;
    TagRecord byteCounts;
};
PieceTags PieceTagsOf(const Directory& directory);
// The same, where a tiled image must give both sides of its tiles, each a multiple of 16, and both the
// offsets and the byte counts: else kBadImageData.
Result ReadPieceTags(const Directory& directory, PieceTags* out);

// The bits of each of `count` samples, which must all be equal (else kUnsupportedFeature), from a SHORT tag
// of `count` values (else kBadImageData).
Result ReadEqualBits(FileBytes& file, const Header& header, const TagRecord& bits, uint32_t count,
                     uint32_t* out);

// ExtraSamples, which must say what each of the `extras` samples beyond the colour is when it is there:
// else kUnsupportedFeature. The first of them is drawn as the alpha, whatever the kind of alpha it is; the
// others are not drawn.
Result CheckExtraSamples(const Directory& directory, uint32_t extras);

// SampleFormat: a SHORT of at most four values (else kBadImageData), each unsigned integer (1) or undefined
// (4) (else kUnsupportedFeature).
Result CheckSampleFormat(FileBytes& file, const Header& header, const Directory& directory);

// The first `out.size()` colours of a ColorMap: all reds, then all greens, then all blues (TIFF 6.0, section
// 5). A ColorMap given as one LONG is a SHORT array at the offset that the LONG holds; a LONG value gives its
// low 16 bits.
Result ReadColorMap(FileBytes& file, const Header& header, const TagRecord& tag, std::span<HostRGB> out);

}  // namespace zv::tiff
