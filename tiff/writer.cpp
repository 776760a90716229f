// The directories of a file being written: the main image's, Exif, GPS and the thumbnail's.
#include "tiff/writer.h"

#include <ctime>
#include <string>
#include <vector>

#include "frame/bytes/endian.h"
#include "frame/bytes/packbits.h"
#include "frame/codec_support.h"
#include "frame/host/system.h"
#include "frame/profile.h"
#include "frame/settings_text.h"
#include "tiff/tag_tables.h"
#include "tiff/tags.h"

namespace zv::tiff {
namespace {

// Builds a file's directories in memory, ready to be written before or after the pixels. BuildIFDs
// is the centre: it prepares image_, adds the main entries, then the metadata, then the
// thumbnail's directory, and lays them all out. Strip places are only reserved here and are set by
// the code that writes the strips. MakeTIFFBlock takes the same path without an image, to make a
// block of tags alone. The state lives in the writer's members until Release.
constexpr uint32_t kJPEGCompression = 6;
constexpr uint16_t kInches = 2;
constexpr FourCC kAlphaModeItem = "almo"_cc;
constexpr uint32_t kPremultipliedAlpha = 258;

struct PixelFormatInfo {
    PixelFormat format;
    uint32_t bitsPerPixel, samplesPerPixel, bitsPerSample, photometric;
};

// Photometric 0 is white as zero, 1 black as zero, 2 RGB and 3 a palette, as TIFF numbers them. A
// format without a row here cannot be written.
constexpr PixelFormatInfo kPixelFormats[] = {
    {1, 1, 1, 1, 0},        {33, 1, 1, 1, 0},        {2, 2, 1, 2, 3},         {4, 4, 1, 4, 3},
    {8, 8, 1, 8, 3},        {24, 24, 3, 8, 2},       {32, 32, 4, 8, 2},       {34, 2, 1, 2, 0},
    {36, 4, 1, 4, 0},       {40, 8, 1, 8, 0},        {kGrey16, 16, 1, 16, 1}, {kAlphaGrey16, 32, 2, 16, 1},
    {kRGB48, 48, 3, 16, 2}, {kARGB64, 64, 4, 16, 2},
};

const PixelFormatInfo* TIFFPixelFormatInfo(PixelFormat format) {
    const auto* found = std::ranges::find(kPixelFormats, format, &PixelFormatInfo::format);
    return found != std::end(kPixelFormats) ? found : nullptr;
}

// The text items and their tags.
constexpr std::pair<std::string_view, uint16_t> kTextTags[] = {
    {"nam", kDocumentName}, {"inf", kImageDescription}, {"mak", kMake},
    {"mod", kModel},        {"ART", kArtist},           {"cpy", kCopyright},
};

std::string SoftwareText() {
    std::string text = "Zarvenite";
    if (uint32_t version = 0; HostSysGetAttribute("zvim"_cc, &version) == kOk) {
        text += ' ';
        text += FormatVersionText(version).View();
    }
    return text;
}

std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The text is 19 characters and its closing NUL, the fixed length of 20 that TIFF gives
    // DateTime.
    std::array<char, 20> text{};
    std::strftime(text.data(), text.size(), "%Y:%m:%d %H:%M:%S", &local);
    return text.data();
}

// Swaps each unit of big-endian values into the machine's order.
void FromBigEndian(MutableBytes values, uint32_t unit) {
    // With unit 2, the bytes 00 01 00 02 become 01 00 02 00 on a little-endian machine; a
    // remainder shorter than a unit stays as it is.
    if (std::endian::native == std::endian::big || unit == 1) return;
    for (size_t at = 0; at + unit <= values.size(); at += unit)
        std::reverse(values.data() + at, values.data() + at + unit);
}

}  // namespace

Result TIFFWriter::PrepareImage(const WriterSettings& settings, const ImageDesc& desc, PixelFormat format) {
    const PixelFormatInfo* info = TIFFPixelFormatInfo(format);
    if (!info) return kUnsupportedDepth;
    if (desc.width <= 0 || desc.height <= 0) return kBadParameter;  // no row bytes, and so no strips
    // The compression in the settings is passed over for 16-bit samples, so the check below tests
    // the settings' value only for smaller ones.
    image_ = {.format = format,
              .width = static_cast<uint32_t>(desc.width),
              .height = static_cast<uint32_t>(desc.height),
              .bitsPerPixel = info->bitsPerPixel,
              .samplesPerPixel = info->samplesPerPixel,
              .bitsPerSample = info->bitsPerSample,
              .photometric = info->photometric,
              .compression = info->bitsPerSample == 16 ? kNoCompression : settings.compression};
    if (!OneOf(image_.compression, kNoCompression, kPackBitsCompression)) return kBadParameter;
    // Grey with alpha needs ExtraSamples as much as RGB with alpha does (TIFF 6.0, section 18). The host's
    // pixels are straight; they are premultiplied when the metadata asks for associated alpha, so that a file
    // read with it is written as it was.
    image_.hasAlpha = (image_.samplesPerPixel == 4 && image_.photometric == 2) ||
                      (image_.samplesPerPixel == 2 && image_.photometric == 1);
    // Only a 4-byte item with the expected value counts; a missing one or one of another size
    // leaves the alpha unassociated.
    Bytes item;
    image_.isAssociated = image_.hasAlpha &&
                          HostUserDataGet(settings.metadata, kAlphaModeItem, 1, &item) == kOk &&
                          item.size() == 4 && LoadBig<uint32_t>(item.data()) == kPremultipliedAlpha;

    // About 8 KB of pixels a strip.
    image_.stripRowBytes = (image_.bitsPerPixel * image_.width + 7) >> 3;
    // Rows of 3000 bytes give 2 a strip; rows over 8192 bytes would give 0 and are raised to 1.
    // The height is at least 1 here, which clamp needs for its bounds to be in order.
    image_.rowsPerStrip = std::clamp<uint32_t>(8192 / image_.stripRowBytes, 1, image_.height);
    image_.stripCount = (image_.height + image_.rowsPerStrip - 1) / image_.rowsPerStrip;

    const size_t rowSize = image_.stripRowBytes + 4;
    const size_t packSize = image_.compression == kPackBitsCompression ? PackBitsBound(rowSize) : 0;
    if (rowBuffer_.size() != rowSize) TRY(rowBuffer_.Allocate(rowSize));
    if (packBuffer_.size() != packSize) {
        packBuffer_.Reset();
        if (packSize != 0) TRY(packBuffer_.Allocate(packSize));
    }
    return kOk;
}

// A structure-only block describes no pixels: it leaves out size, strips, palette and alpha, and
// adds YCbCrPositioning. image_ is not prepared for it, so nothing here may rely on image_ in that
// mode.
Result TIFFWriter::AddMainEntries(const WriterSettings& settings, ImageDescHandle desc,
                                  bool isStructureOnly) {
    Directories& ifds = directories_;
    const size_t main = mainIFD_;
    if (!isStructureOnly) {
        const std::vector<uint16_t> bits(image_.samplesPerPixel, image_.bitsPerSample);
        TRY(ifds.AddShort(main, kImageWidth, image_.width));
        TRY(ifds.AddShort(main, kImageLength, image_.height));
        TRY(ifds.AddEntry(main, kBitsPerSample, kShort, bits.size(), bits.data()));
        TRY(ifds.AddShort(main, kCompression, image_.compression));
        TRY(ifds.AddShort(main, kPhotometric, image_.photometric));
        // Only room for the offsets is taken here; their values come when the strips are laid out
        // or written.
        TRY(ifds.AddEntry(main, kStripOffsets, kLong, image_.stripCount));
        TRY(ifds.AddShort(main, kSamplesPerPixel, image_.samplesPerPixel));
        TRY(ifds.AddLong(main, kRowsPerStrip, image_.rowsPerStrip));
        TRY(ifds.AddEntry(main, kStripByteCounts, kLong, image_.stripCount));
        TRY(ifds.AddShort(main, kPlanarConfiguration, 1));
    }
    TRY(ifds.AddShort(main, kOrientation, 1));
    // The resolutions are 16.16 fixed-point, so 65536 as the denominator gives the exact fraction:
    // 72 dpi is 4718592/65536.
    const std::array<uint32_t, 2> horizontal{static_cast<uint32_t>(desc->horizRes), 65536};
    const std::array<uint32_t, 2> vertical{static_cast<uint32_t>(desc->vertRes), 65536};
    TRY(ifds.AddEntry(main, kXResolution, kRational, 1, horizontal.data()));
    TRY(ifds.AddEntry(main, kYResolution, kRational, 1, vertical.data()));
    TRY(ifds.AddShort(main, kResolutionUnit, kInches));
    if (isStructureOnly) {
        Bytes item;
        const bool isCosited =
            HostUserDataGet(settings.metadata, TagItemType(kTIFFItemPrefix, kYCbCrPositioning), 1, &item) ==
                kOk &&
            item.size() == 2 && LoadBig<uint16_t>(item.data()) == 2;
        TRY(ifds.AddShort(main, kYCbCrPositioning, isCosited ? 2 : 1));
    }

    if (!isStructureOnly && image_.photometric == 3) {
        const size_t count = size_t{1} << std::min<uint32_t>(image_.bitsPerPixel, 8);
        // TIFF wants all reds, then all greens, then all blues: 4 bits give 16 of each, and the
        // green of entry 5 is at 21. Entries that the table lacks stay black.
        std::vector<uint16_t> map(3 * count);
        OwnedColorTable table;
        TRY(HostImgDescGetColorTable(desc, table.Out()));
        for (size_t i = 0; table && i < std::min(count, table->Count()); ++i) {
            map[i] = table->entries[i].rgb.red;
            map[count + i] = table->entries[i].rgb.green;
            map[2 * count + i] = table->entries[i].rgb.blue;
        }
        TRY(ifds.AddEntry(main, kColorMap, kShort, map.size(), map.data()));
    }
    // ConvertRow premultiplies by the same flag, so the tag and the pixels agree.
    if (!isStructureOnly && image_.hasAlpha)
        TRY(ifds.AddShort(main, kExtraSamples, image_.isAssociated ? 1 : 2));  // associated, or unassociated

    TRY(ifds.AddText(main, kSoftware, SoftwareText()));
    TRY(ifds.AddText(main, kHostComputer, "Win32"));
    TRY(ifds.AddText(main, kDateTime, DateTimeText()));
    if (QueryProfileFlag(settings.profile, isStructureOnly ? 0 : image_.format)) {
        const Bytes profile = ContentsOf(settings.profile);
        TRY(ifds.AddEntry(main, kInterColorProfile, kUndefined, profile.size(), profile.data()));
    }
    return kOk;
}

// Must follow AddMainEntries, whose Orientation entry it may overwrite. Items that are missing or
// do not fit their tag are left out without an error; a failure to allocate or to add an entry is
// returned.
Result TIFFWriter::AddMetadataEntries(const WriterSettings& settings) {
    if (!settings.metadata) return kOk;
    OwnedHandle text;
    TRY(HostMemNewBlock(0, text.Out()));
    for (const auto& [name, tag] : kTextTags) {
        if (HostUserDataGetText(settings.metadata, text, TextItemType(name), 1) != kOk) continue;
        TRY(directories_.AddText(mainIFD_, tag, TextOf(ContentsOf(text))));
    }

    // Each of these directories is made on its first usable item, so a file without such items
    // gets no empty one.
    std::optional<size_t> exifIFD;
    std::optional<size_t> gpsIFD;
    const auto passOn = [&](std::span<const PassThroughTag> table, uint32_t prefix) -> Result {
        for (const PassThroughTag& row : table) {
            Bytes item;
            if (HostUserDataGet(settings.metadata, TagItemType(prefix, row.tag), 1, &item) != kOk) continue;
            uint16_t type = row.type;
            if (type == kShortOrLong) {
                if (!OneOf(item.size(), 2, 4)) continue;
                type = item.size() == 2 ? kShort : kLong;
            }
            const FieldTypeSize size = TIFFFieldTypeSize(type);
            const uint32_t count = row.count != 0 ? row.count : item.size() / size.size;
            // The size must match exactly: WhitePoint, two RATIONALs, takes 16 bytes and nothing
            // else. Where any count will do, 7 bytes of SHORT give 3 values, which is 6 bytes, so
            // the item is skipped; an empty one gives 0 and is skipped too.
            if (uint64_t{count} * size.size != item.size() || count == 0) continue;
            HostArray<uint8_t> values;
            // The swap works on a copy and leaves the metadata's item alone. Entries are handed
            // over in machine order, like those of AddMainEntries. A RATIONAL is swapped as two
            // 4-byte numbers, hence the unit and not the whole size.
            TRY(values.Allocate(item.size()));
            std::ranges::copy(item, values.begin());
            FromBigEndian(values.Span(), size.unit);

            if (prefix == kTIFFItemPrefix) {
                // AddMainEntries has already added this tag with the value 1, so it is replaced
                // and not added twice.
                if (row.tag == kOrientation) {
                    TRY(directories_.SetEntryData(mainIFD_, kOrientation, 0, values.data(), 1));
                } else {
                    TRY(directories_.AddEntry(mainIFD_, row.tag, type, count, values.data()));
                }
            } else {
                std::optional<size_t>& ifd = prefix == kExifItemPrefix ? exifIFD : gpsIFD;
                if (!ifd) {
                    size_t created = 0;
                    TRY(directories_.AddSubIFD(prefix == kExifItemPrefix ? kExifIFD : kGPSInfo, mainIFD_,
                                               &created));
                    ifd = created;
                    // Exif 2.2 as four characters without a closing NUL; the pass-through table
                    // does not hold this tag, so no item adds it again.
                    if (prefix == kExifItemPrefix)
                        TRY(directories_.AddEntry(created, kExifVersion, kUndefined, 4, "0220"));
                }
                TRY(directories_.AddEntry(*ifd, row.tag, type, count, values.data()));
            }
        }
        return kOk;
    };
    TRY(passOn(kTIFFPassThroughTags, kTIFFItemPrefix));
    if (!settings.writesExif) return kOk;
    TRY(passOn(kExifPassThroughTags, kExifItemPrefix));
    return passOn(kGPSPassThroughTags, kGPSItemPrefix);
}

// An RGB thumbnail wins over a JPEG one, which also needs writesExif. With neither, thumbnailIFD_
// stays empty and BuildIFDs appends no thumbnail data.
Result TIFFWriter::AddThumbnailDirectory(const WriterSettings& settings, const ImageDesc& desc) {
    const bool isRGB = settings.rgbThumbnail != nullptr;
    if (!isRGB && !(settings.writesExif && settings.jpegThumbnail)) return kOk;
    size_t ifd = 0;
    TRY(directories_.NewIFD(&ifd));
    thumbnailIFD_ = ifd;
    TRY(directories_.SetNextIFD(mainIFD_, ifd));

    Directories& ifds = directories_;
    const std::array<uint32_t, 2> horizontal{static_cast<uint32_t>(desc.horizRes), 65536};
    const std::array<uint32_t, 2> vertical{static_cast<uint32_t>(desc.vertRes), 65536};
    TRY(ifds.AddEntry(ifd, kXResolution, kRational, 1, horizontal.data()));
    TRY(ifds.AddEntry(ifd, kYResolution, kRational, 1, vertical.data()));
    TRY(ifds.AddShort(ifd, kResolutionUnit, kInches));
    if (!isRGB) {
        TRY(ifds.AddShort(ifd, kCompression, kJPEGCompression));
        // The 0 is replaced by BuildIFDs once the thumbnail has a place in the file.
        TRY(ifds.AddLong(ifd, kJPEGInterchangeFormat, 0));
        TRY(ifds.AddLong(ifd, kJPEGInterchangeFormatLength, HostMemBlockSize(settings.jpegThumbnail)));
        return ifds.AddShort(ifd, kYCbCrPositioning, 1);
    }

    // The record must not promise more pixels than the rows hold.
    const TIFFThumbnailInfo& info = settings.rgbThumbnailInfo;
    // 160 by 120 pixels need rows of at least 480 bytes, and with 480 a block of 57600. The width
    // is limited before it is multiplied by 3, so that product cannot wrap.
    if (info.version != 1 || info.bitsPerPixel != 24 || info.width == 0 || info.height == 0 ||
        info.width > UINT16_MAX || info.height > UINT16_MAX || info.rowBytes < info.width * 3 ||
        uint64_t{info.rowBytes} * info.height > HostMemBlockSize(settings.rgbThumbnail)) {
        return kBadParameter;
    }
    const std::array<uint16_t, 3> bits{8, 8, 8};
    TRY(ifds.AddLong(ifd, kNewSubfileType, 1));
    TRY(ifds.AddShort(ifd, kImageWidth, info.width));
    TRY(ifds.AddShort(ifd, kImageLength, info.height));
    TRY(ifds.AddEntry(ifd, kBitsPerSample, kShort, 3, bits.data()));
    TRY(ifds.AddShort(ifd, kCompression, kNoCompression));
    TRY(ifds.AddShort(ifd, kPhotometric, 2));
    TRY(ifds.AddLong(ifd, kStripOffsets, 0));
    TRY(ifds.AddShort(ifd, kSamplesPerPixel, 3));
    TRY(ifds.AddLong(ifd, kRowsPerStrip, info.height));
    TRY(ifds.AddLong(ifd, kStripByteCounts, info.rowBytes * info.height));
    return ifds.AddShort(ifd, kPlanarConfiguration, 1);
}

Result TIFFWriter::BuildIFDs(const WriterSettings& settings, ImageDescHandle desc, PixelFormat format,
                             bool hasUnloader, bool moreBandsFollow, bool isStructureOnly) {
    if (!isStructureOnly) TRY(PrepareImage(settings, *desc, format));
    // Uncompressed strips have known sizes, so their directories can go first. Packed ones are
    // measured in a pass of their own when there is an unloader and the picture comes in one band;
    // otherwise the directories are filled in after the data.
    layoutMode_ = image_.compression == kNoCompression || isStructureOnly ? TIFFLayoutMode::kIFDsFirst
                  : hasUnloader && !moreBandsFollow                       ? TIFFLayoutMode::kMeasureFirst
                                                                          : TIFFLayoutMode::kIFDsAfterData;
    thumbnailIFD_.reset();
    TRY(directories_.NewIFD(&mainIFD_));
    TRY(directories_.SetFirstIFD(mainIFD_));
    TRY(AddMainEntries(settings, desc, isStructureOnly));
    TRY(AddMetadataEntries(settings));
    TRY(AddThumbnailDirectory(settings, *desc));
    // All entries are added before the layout. The thumbnail's data is appended after it, and only
    // then is its offset known and set in the entry that was added with 0.
    TRY(directories_.Layout());
    if (!thumbnailIFD_) return kOk;

    const bool isRGB = settings.rgbThumbnail != nullptr;
    uint32_t offset = 0;
    TRY(directories_.AppendBlob(isRGB ? settings.rgbThumbnail : settings.jpegThumbnail, &offset));
    return directories_.SetEntryData(*thumbnailIFD_, isRGB ? kStripOffsets : kJPEGInterchangeFormat, 0,
                                     &offset, 1);
}

Result TIFFWriter::MakeTIFFBlock(const WriterSettings& settings, ImageDescHandle desc, Handle& out) {
    out = nullptr;
    if (!desc) return kBadParameter;
    // Frees the directories on every way out from here, whether the block was made or not.
    const AtScopeExit release([&] { Release(); });
    TRY(BuildIFDs(settings, desc, 0, false, false, true));

    // Bounded by the handle, which the estimate sizes unless the directories need more.
    OwnedHandle block;
    const size_t size = std::max<size_t>(settings.sizeEstimate, directories_.DataStart());
    TRY(HostMemNewBlockClear(size, block.Out()));
    size_t written = 0;
    {
        // The lock ends with this scope, before the block is resized to what was written.
        const HandleLock lock(block);
        OutputSink sink(lock.Contents());
        TRY(directories_.WriteHeaderAndIFDs(sink,
                                            settings.isBigEndian ? std::endian::big : std::endian::little));
        written = sink.Size();
    }
    TRY(HostMemSetBlockSize(block, written));
    // The caller owns the block from here; after any earlier failure out is null.
    out = block.Release();
    return kOk;
}

// Leaves image_ and the row buffers as they are, so a next picture with the same row size uses the
// buffers again. With the sink gone, BandCompress refuses a band that is not a first one.
void TIFFWriter::Release() {
    directories_.Free();
    thumbnailIFD_.reset();
    sink_.reset();
}

}  // namespace zv::tiff
