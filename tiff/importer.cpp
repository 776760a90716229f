// ImportTIFF describes the images of a TIFF file to the host, which draws them with TIFF_CD. Every operation
// reads what it needs afresh.
#include "tiff/importer.h"

#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/host/imaging.h"
#include "frame/host/math.h"
#include "tiff/layout.h"
#include "tiff/settings.h"

namespace zv::tiff {
namespace {

constexpr ResourceId kMIMETypes = -18045;
constexpr ResourceId kCompressionNames = -19118;
// Bounds the walk in CountImages, so that a chain whose offsets lead back into itself still ends.
constexpr uint32_t kMaxImages = 10000;
constexpr FourCC kJPEGImporter = "JPEG"_cc;
// GetMetadata looks under this key for the mark that tiff/metadata.cpp stores, so the two
// definitions must stay equal.
constexpr FourCC kSubfileItem = "nth?"_cc;

// Compares just the first four bytes: the byte-order letters, then 42 written in that order. The
// answer is cleared before the read, so a failed read leaves it false.
Result ImportTIFFValidate(ImportTIFF& self, bool& valid) {
    valid = false;
    std::array<uint8_t, 4> start;
    TRY(CallImporterReadData(self, 0, start));
    constexpr std::array<uint8_t, 4> kLittle{'I', 'I', 42, 0};
    constexpr std::array<uint8_t, 4> kBig{'M', 'M', 0, 42};
    valid = start == kLittle || start == kBig;
    return kOk;
}

// A second directory counts, in relaxed mode, only as an image or as a thumbnail that holds a JPEG stream.
Result IsSecondImage(ImportWindow& file, const Header& header, uint32_t offset, bool* out) {
    Directory directory;
    TRY(ReadDirectory(file, header, offset, UINT16_MAX, &directory));
    const TagRecord& length = directory[kJPEGInterchangeFormatLength];
    // A stated length of zero is a thumbnail without data, which does not count whatever its
    // compression.
    if (length.present && length.inlineValue == 0) {
        *out = false;
        return kOk;
    }
    const bool isOldJPEG =
        directory[kCompression].present && directory[kCompression].inlineValue == kOldJPEGCompression;
    *out = isOldJPEG ? length.present : directory.Has(kImageWidth) && directory.Has(kImageLength);
    return kOk;
}

// On each pass `offset` is the directory of image `*count`, starting with image 1. A file with
// three chained directories passes three times and ends with 3 when the third has no successor.
Result CountImages(const ImportTIFF& self, uint32_t* count) {
    uint32_t flags = 0;
    // The result is ignored, so `flags` starts as zero, which is strict mode.
    Ignore(Call(self.target, importer::GetFlags, &flags));
    ImportWindow file(self);
    TRY(file.Open());
    Header header;
    TRY(ReadHeader(file, &header));
    uint32_t offset = header.firstDirectory;
    for (*count = 1;; ++*count) {
        if (*count == 2 && flags & kRelaxedFlag) {
            bool counts = false;
            TRY(IsSecondImage(file, header, offset, &counts));
            if (!counts) {
                *count = 1;
                // A rejected second directory ends the count at 1, even when more directories
                // follow it.
                return kOk;
            }
        }
        // The directory at `offset` is already counted; `next` just decides whether there is
        // another. The range test below subtracts 12 only from a larger size, since the unsigned
        // difference would wrap otherwise.
        uint32_t next = 0;
        TRY(NextDirectory(file, header, offset, &next));
        // A chain that leads out of the file ends there.
        if (IsLastDirectory(next) || *count > kMaxImages || (file.Size() > 12 && next > file.Size() - 12)) {
            return kOk;
        }
        offset = next;
    }
}

Result ImportTIFFImageCount(ImportTIFF& self, uint32_t& count) {
    const Result result = CountImages(self, &count);
    // The walk may have stopped at a higher number; the caller gets 1 together with the error.
    if (result != kOk) count = 1;
    return result;
}

// Index 0 is taken as 1, as in CurrentImageIndex. An index beyond the last image is not noticed
// here but when a directory is looked up.
Result ImportTIFFSetImageIndex(ImportTIFF& self, uint32_t index) {
    return Call(self.base, importer::SetImageIndex, std::max<uint32_t>(index, 1));
}

// The host's JPEG importer, over the stream of an old-style JPEG thumbnail.
Result OpenEmbeddedJPEG(const ImportTIFF& self, uint32_t offset, uint32_t length, ImageDescHandle* desc) {
    OwnedHandle reference;
    FourCC type = 0;
    TRY(Call(self.target, importer::GetDataRef, reference.Out(), &type));
    // These defaults stand for data that begins at the reference's start and has no stated end.
    int64_t start = 0;
    int64_t limit = INT64_MAX;
    TRY(Allow(kBadSelector, Call(self.target, importer::GetDataRefOffsetAndLimit64, &start, &limit)));
    OwnedInstance jpeg;
    TRY(HostCompOpenDefaultErr(kImporterType, kJPEGImporter, jpeg.Out()));
    // Without a JPEG importer the description stays as the caller set it, which for GetImageDesc
    // is null.
    if (!jpeg) return kOk;
    TRY(Call(jpeg, importer::SetDataRef, reference.Get(), type));
    // The thumbnail's offset counts from the start of the TIFF data, which may itself lie inside a
    // larger file. With start 1000, offset 200 and length 5000, the stream runs from 1200 to 6200,
    // or to `limit` if that comes first.
    const int64_t from = start + offset;
    const int64_t end = from + length;
    TRY(Call(jpeg, importer::SetDataRefOffsetAndLimit64, from, std::min(limit, end)));
    TRY(Call(jpeg, importer::SetFlags, kRelaxedFlag));
    return desc ? Call(jpeg, importer::GetImageDesc, desc) : kOk;
}

Result Describe(const ImportTIFF& self, ParsedImage& image, uint32_t index, ImageDescHandle* out) {
    ImageDesc fields = DescribeImage(kCodecType, image.bounds.Width(), image.bounds.Height(), image.depth);
    fields.horizRes = image.resolution.horizontal;
    fields.vertRes = image.resolution.vertical;
    const uint32_t compression = image.compression.value_or(1);
    // The name list is indexed by item, not by compression number: 1 to 7 coincide, PackBits
    // (32773) is item 8, and 0 means that no name is looked up.
    const int nameItem = compression >= 1 && compression <= 7 ? int(compression)
                         : compression == 32773               ? 8
                                                              : 0;
    if (HostString name;
        nameItem != 0 && HostCompGetListString(self.instance, &name, kCompressionNames, nameItem) == kOk) {
        fields.codecName = CodecName(name.View().substr(0, 31));
    }
    OwnedDesc desc;
    TRY(HostImgDescNew(fields, desc.Out()));
    // The description is the caller's from here on, also when an extension fails.
    *out = desc.Get();
    // The guard is declared after `desc` and so runs before its destructor, on success and on an
    // early return alike. Without it a failing extension would dispose of the handle that `*out`
    // already holds.
    const auto release = [&] { static_cast<void>(desc.Release()); };
    const AtScopeExit handOver(release);
    if (image.colorTable) TRY(HostImgDescSetColorTable(*out, image.colorTable));
    if (image.pixelFormat != 0) TRY(AddWordExtension(*out, kColorSpaceExtension, image.pixelFormat));
    if (image.depthWithoutAlpha != 0)
        TRY(AddWordExtension(*out, kAlphaFreeDepthExtension, image.depthWithoutAlpha));
    if (image.planar != 0) TRY(AddWordExtension(*out, kPlanarExtension, 1));
    if (image.rowsPerStrip && *image.rowsPerStrip != 0 && *image.rowsPerStrip < uint32_t(fields.height)) {
        TRY(AddWordExtension(*out, kStripExtension, *image.rowsPerStrip));
    }
    // Untiled images can come here too: for YCbCr whose size is not a multiple of its subsampling,
    // DescribePixels puts the subsampling factors in these fields.
    if (image.tileWidth != 0 || image.tileLength != 0) {
        TRY(AddWordExtension(*out, kTileExtension, image.tileWidth, image.tileLength));
    }
    TRY(AddWordExtension(*out, kIndexExtension, index));
    return AddWordExtension(*out, kCompressionExtension, compression);
}

Result ImportTIFFGetImageDesc(ImportTIFF& self, ImageDescHandle& out) {
    out = nullptr;
    uint32_t index = 1;
    TRY(CurrentImageIndex(self, &index));
    ParsedImage image;
    TRY(TIFFParseDirectory(self, {.wantsColorTable = true, .wantsResolution = true}, &image));
    // The length is filled in relaxed mode only, so in strict mode this branch is not taken.
    if (index == 2 && image.compression == kOldJPEGCompression && image.jpegLength != 0) {
        return OpenEmbeddedJPEG(self, image.jpegOffset, image.jpegLength, &out);
    }
    return Describe(self, image, index, &out);
}

Result ImportTIFFGetDataOffsetAndSize(ImportTIFF& self, uint32_t* offset, uint32_t* size) {
    uint32_t index = 1;
    TRY(CurrentImageIndex(self, &index));
    // The second image is parsed first because its data may be an embedded JPEG stream; the rest
    // is left to the base importer.
    if (index == 2) {
        ParsedImage image;
        TRY(TIFFParseDirectory(self, {}, &image));
        if (image.compression == kOldJPEGCompression && image.jpegLength != 0) {
            StoreIfWanted(offset, image.jpegOffset);
            StoreIfWanted(size, image.jpegLength);
            return kOk;
        }
    }
    return Call(self.base, importer::GetDataOffsetAndSize, offset, size);
}

// Image 2 is a thumbnail when the camera's Exif data says so, in it or in image 1.
Result ImportTIFFGetMetadata(ImportTIFF& self, UserData list) {
    // This must come before the parse, since a null list would take the parser out of metadata
    // mode.
    if (!list) return kOk;
    ParsedImage image;
    TRY(TIFFParseDirectory(self, {.metadata = list}, &image));
    uint32_t index = 1;
    TRY(CurrentImageIndex(self, &index));
    Bytes mark;
    // A mark that the parser has already stored for this image stands.
    if (index != 2 || HostUserDataGet(list, kSubfileItem, 1, &mark) != kItemMissing) return kOk;
    uint32_t flags = 0;
    Ignore(Call(self.target, importer::GetFlags, &flags));
    // Exif data in image 2 itself, or relaxed mode, is enough; otherwise the first directory is
    // read to look for it.
    if (!image.hasExifIFD && !(flags & kRelaxedFlag)) {
        ImportWindow file(self);
        TRY(file.Open());
        Header header;
        TRY(ReadHeader(file, &header));
        Directory first;
        TRY(ReadDirectory(file, header, header.firstDirectory, UINT16_MAX, &first));
        if (!first.Has(kExifIFD)) return kOk;
    }
    return HostUserDataSetItem(list, BytesOf("n=th"), kSubfileItem, 1);
}

Result ImportTIFFGetColorProfile(ImportTIFF& self, Handle& out) {
    out = nullptr;
    ParsedImage image;
    TRY(TIFFParseDirectory(self, {.wantsProfile = true}, &image));
    // Ownership passes to the caller; the handle is null when the file has no profile.
    out = image.profile.Release();
    return kOk;
}

// Pixels that are not square are made so along the axis of the finer resolution.
Result ImportTIFFDefaultMatrix(ImportTIFF& self, HostMatrix& matrix) {
    ParsedImage image;
    TRY(TIFFParseDirectory(self, {.wantsResolution = true}, &image));
    const Fixed horizontal = image.resolution.horizontal;
    const Fixed vertical = image.resolution.vertical;
    HostMatrixSetIdentity(&matrix);
    // The finer axis shrinks and the other stays. At 200 by 100 dots per inch, x is scaled by 0.5,
    // so 200 by 100 pixels, one inch square, become 100 by 100.
    if (horizontal > vertical) HostMatrixScale(&matrix, HostFixFromRatio(vertical, horizontal), kFixedOne);
    if (vertical > horizontal) HostMatrixScale(&matrix, kFixedOne, HostFixFromRatio(horizontal, vertical));
    return kOk;
}

// clang-format off
using Table = FormatTable<ImportTIFF, 0x3001B,
    On<importer::GetImageDesc, ImportTIFFGetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportTIFFGetDataOffsetAndSize>,
    On<importer::Validate, ImportTIFFValidate>,
    On<importer::GetMetadata, ImportTIFFGetMetadata>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMETypes>>,
    On<importer::ImageCount, ImportTIFFImageCount>,
    On<importer::SetImageIndex, ImportTIFFSetImageIndex>,
    On<importer::DefaultMatrix, ImportTIFFDefaultMatrix>,
    On<importer::GetColorProfile, ImportTIFFGetColorProfile>,
    On<importer::SetStoredFlagByte, SetStorageField<&ImportTIFF::storedFlagByte>>,
    On<importer::GetStoredFlagByte, GetStorageField<&ImportTIFF::storedFlagByte>>>;
// clang-format on

}  // namespace

Result ImportWindow::Open() {
    TRY(buffer_.Allocate(kCapacity));
    // The size comes from the base, not the target: a call to the target could arrive at
    // ImportTIFFGetDataOffsetAndSize, which parses the directory and opens a window again.
    return Call(self_.base, importer::GetDataOffsetAndSize, nullptr, &size_);
}

Result ImportWindow::Fetch(uint64_t offset, size_t count, Bytes* out) {
    // The buffer is larger than kMaxFetch, so a request that passes here fits in it whole.
    if (count > kMaxFetch) return kBadParameter;
    // Comparing with the remainder, after the offset itself is checked, keeps the sum from
    // overflowing.
    if (offset > size_ || count > size_ - offset) return kBadImageData;
    // The result points into the buffer, so a later Fetch that refills it changes the bytes of
    // earlier results.
    if (offset < start_ || offset + count > start_ + valid_) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kCapacity, size_ - offset));
        // Cleared before the read, so that after a failure the old bytes are not taken for those
        // at the new start.
        valid_ = 0;
        start_ = offset;
        const Result result = CallImporterReadData(self_, offset, buffer_.Span().first(wanted));
        // The data ends before the size that the data reference gave.
        if (result == kEndOfData) return kBadImageData;
        TRY(result);
        valid_ = wanted;
    }
    *out = {buffer_.data() + (offset - start_), count};
    return kOk;
}

Result CurrentImageIndex(const ImportTIFF& self, uint32_t* out) {
    *out = 1;
    TRY(Allow(kBadSelector, Call(self.target, importer::GetImageIndex, out)));
    // Callers subtract 1 from the index to skip directories, so zero must not get out.
    if (*out == 0) *out = 1;
    return kOk;
}

}  // namespace zv::tiff

ZV_DISPATCH_ENTRY(ImportTIFF, zv::tiff::Table)
