// The metadata items of a directory: its text tags, the image resources with their IPTC datasets, the ICC
// profile, tags kept as big-endian data, and the Exif and GPS directories.
#include <string>

#include "frame/bytes/endian.h"
#include "frame/iptc.h"
#include "tiff/importer.h"
#include "tiff/tag_tables.h"

namespace zv::tiff {
namespace {

// `item` is the short name that TextItemType turns into the type of the user data item.
struct TextTag {
    uint16_t tag;
    std::string_view item;
};

constexpr TextTag kTextTags[] = {
    {kDocumentName, "nam"}, {kImageDescription, "inf"}, {kMake, "mak"},
    {kModel, "mod"},        {kSoftware, "swr"},         {kDateTime, "day"},
    {kArtist, "ART"},       {kHostComputer, "hst"},     {kCopyright, "cpy"},
};

// Tags whose values become data items, in this order.
constexpr uint16_t kDataTags[] = {
    kModelPixelScale,  kModelTransformation, kModelTiepoint,    kGeoKeyDirectory, kGeoDoubleParams,
    kGeoAsciiParams,   kIntergraphMatrix,    kPrivate34117,     kPrivate34118,    kYCbCrCoefficients,
    kYCbCrPositioning, kOrientation,         kTransferFunction, kWhitePoint,      kPrimaryChromaticities,
    kTransferRange,    kReferenceBlackWhite, kMinSampleValue,   kMaxSampleValue,
};

// Exif tags whose values are structures that a data item cannot carry.
constexpr uint16_t kOECF = 34856;
constexpr uint16_t kSpatialFrequencyResponse = 41484;
constexpr uint16_t kCFAPattern = 41730;
constexpr uint16_t kIFDType = 13;  // the type that TIFF 6.0's successors give directory pointers

constexpr FourCC kProfileItem = "icc "_cc;
constexpr FourCC kAlphaModeItem = "almo"_cc;
constexpr FourCC kSubfileItem = "nth?"_cc;
// Both marks are four bytes long, so they can stand one after the other in a single item.
constexpr std::string_view kThumbnailMark = "n=th";
constexpr std::string_view kPageMark = "n=pg";

// The bytes arrive in the file's order; AddData turns them where that matters.
Result ReadBytes(FileBytes& file, const TagRecord& tag, OwnedHandle& out) {
    return file.CopyToHandle(tag.valueOffset, tag.ByteCount(), out);
}

// A tag of another type is an error, which ends the metadata operation; an empty text is skipped.
Result AddText(FileBytes& file, const TagRecord& tag, FourCC type, UserData list) {
    if (tag.type != kASCII) return kBadImageData;
    if (tag.count == 0) return kOk;
    OwnedHandle text;
    TRY(ReadBytes(file, tag, text));
    Bytes bytes = ContentsOf(text);
    // TIFF counts the closing NUL, which the item does not want: a count of 3 for "ab" gives two
    // bytes. Just one is dropped, and a text without it is kept whole. The zero count handled
    // above keeps back() off an empty span.
    if (bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
    return HostUserDataAddText(list, bytes, type, 1, TextRegion::kDefault);
}

// Values in the file's order become big-endian, each in the units of its type.
Result AddData(FileBytes& file, const Header& header, const TagRecord& tag, FourCC type, UserData list) {
    OwnedHandle data;
    TRY(ReadBytes(file, tag, data));
    const MutableBytes bytes = ContentsOf(data);
    if (header.order == std::endian::little) {
        // A rational is two 4-byte numbers, so its unit is 4 and not 8; turned as a whole,
        // numerator and denominator would change places. 72/1 stored as 48 00 00 00 01 00 00 00
        // becomes 00 00 00 48 00 00 00 01. Single bytes have unit 1 and stay as they are.
        const size_t unit = tag.type == kDouble ? 8 : std::min<size_t>(tag.valueSize, 4);
        for (size_t at = 0; unit > 1 && at + unit <= bytes.size(); at += unit) {
            std::reverse(bytes.begin() + at, bytes.begin() + at + unit);
        }
    }
    return HostUserDataAdd(list, bytes, type);
}

// Walks one directory and stores its entries as data items. Pointers among those entries are not
// followed; they are stored like other values.
Result AddSubDirectory(FileBytes& file, const Header& header, const TagRecord& pointer, FourCC prefix,
                       UserData list) {
    if (pointer.type != kLong && pointer.type != kIFDType) return kBadImageData;
    // The single value is the directory's offset, which is why the count must be 1.
    if (pointer.count != 1) return kBadImageData;
    return ForEachEntry(file, header, pointer.inlineValue, UINT16_MAX, [&](const TagRecord& entry) {
        if (OneOf(entry.tag, kOECF, kSpatialFrequencyResponse, kCFAPattern)) return kOk;
        return AddData(file, header, entry, TagItemType(prefix, entry.tag), list);
    });
}

// All marks share item 1, so callers join them before the call.
Result AddMark(UserData list, std::string_view marks) {
    return HostUserDataSetItem(list, BytesOf(marks), kSubfileItem, 1);
}

}  // namespace

// Types of more than one byte are refused, because the bytes are handed out without being put in
// order.
Result TIFFReadTagBytes(FileBytes& file, const TagRecord& tag, OwnedHandle& out) {
    if (!OneOf(tag.type, kByte, kASCII, kUndefined)) return kBadImageData;
    return ReadBytes(file, tag, out);
}

// Items are added in a fixed order, and the first failure stops the work. What was added before it
// stays in the list.
Result TIFFDirectoryToUserData(FileBytes& file, const Header& header, const Directory& directory,
                               uint32_t imageIndex, UserData list) {
    for (const TextTag& text : kTextTags) {
        if (directory.Has(text.tag)) TRY(AddText(file, directory[text.tag], TextItemType(text.item), list));
    }
    if (directory.Has(kPhotoshopResources)) {
        // The tags' own texts come first.
        std::array<FourCC, 4> skip;
        size_t skipped = 0;
        for (const auto& [tag, item] : {std::pair{kCopyright, "cpy"},
                                        {kImageDescription, "inf"},
                                        {kDocumentName, "nam"},
                                        {kDateTime, "day"}}) {
            if (directory.Has(tag)) skip[skipped++] = TextItemType(item);
        }
        OwnedHandle resources;
        TRY(TIFFReadTagBytes(file, directory[kPhotoshopResources], resources));
        TRY(AddImageResourceMetadata(list, ContentsOf(resources), {.skip = std::span(skip).first(skipped)}));
    }
    if (directory.Has(kInterColorProfile))
        TRY(AddData(file, header, directory[kInterColorProfile], kProfileItem, list));
    for (const uint16_t tag : kDataTags) {
        if (directory.Has(tag))
            TRY(AddData(file, header, directory[tag], TagItemType(kTIFFItemPrefix, tag), list));
    }
    // The first extra sample is the one drawn as alpha.
    if (const TagRecord& extra = directory[kExtraSamples]; extra.present && extra.count != 0) {
        uint32_t kind = 0;
        // In TIFF 6.0 kind 1 is alpha already multiplied into the colours and kind 2 is alpha kept
        // apart from them. Kind 0, unspecified, adds no item.
        TRY(ReadWord(file, header, extra, 0, &kind));
        if (kind == 1) TRY(HostUserDataAdd(list, std::array<uint8_t, 4>{0, 0, 1, 2}, kAlphaModeItem));
        if (kind == 2) TRY(HostUserDataAdd(list, std::array<uint8_t, 4>{0, 0, 1, 0}, kAlphaModeItem));
    }
    if (directory.Has(kNewSubfileType)) {
        // The kinds are bits and may be combined: 1 gives "n=th", 2 gives "n=pg", and 3 gives
        // "n=thn=pg". A value with neither bit adds no item.
        const uint32_t kinds = directory[kNewSubfileType].inlineValue;
        std::string marks;
        if (kinds & 1) marks += kThumbnailMark;
        if (kinds & 2) marks += kPageMark;
        if (!marks.empty()) TRY(AddMark(list, marks));
    }
    if (directory.Has(kExifIFD)) {
        TRY(AddSubDirectory(file, header, directory[kExifIFD], kExifItemPrefix, list));
        // A second image with Exif data is marked as a thumbnail, unless it has a NewSubfileType
        // tag, which was dealt with above.
        if (imageIndex == 2 && !directory.Has(kNewSubfileType)) TRY(AddMark(list, kThumbnailMark));
    }
    if (directory.Has(kGPSInfo))
        TRY(AddSubDirectory(file, header, directory[kGPSInfo], kGPSItemPrefix, list));
    return kOk;
}

}  // namespace zv::tiff
