// The component as a whole: its table, its information and its settings.
#include "tiff/codec.h"

#include "frame/codec_support.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/settings_text.h"
#include "tiff/decoder.h"

namespace zv::tiff {
namespace {

constexpr ResourceId kCodecInfo = -19093;
constexpr ResourceId kDialog = -19116;
// The dialog and the strings can share a number because resource ids are counted separately for
// each resource type.
constexpr ResourceId kStrings = -19116;

// Item numbers in the dialog resource; they must change together with it.
enum DialogItem { kLittleEndianBox = 3, kCompressionPopUp = 5 };

// Answers how large a buffer the compressor may need, as the larger of two row estimates plus room
// for the directories, metadata, profile and thumbnails. The source matters only for its pixel
// format.
Result TIFF_CDMaxCompressedSize(TIFFCodecInstance& self, const PixMap& source, const HostRect& bounds,
                                DepthCode depth, uint32_t, uint32_t& size) {
    uint32_t bitsPerPixel = 0;
    TRY(PixelFormatBitDepth(depth, source.Format(), nullptr, nullptr, &bitsPerPixel));
    const int64_t width = bounds.Width();
    const int64_t height = bounds.Height();
    // Must come before the sums below, where a negative side would turn into a huge unsigned
    // number.
    if (width <= 0 || height <= 0) return kBadParameter;
    // The usual allowance rounds a row's bytes down; the writer must never be short of room.
    const int64_t rowBytes = (int64_t(bitsPerPixel) * width + 3) >> 3;
    const uint64_t usual = (rowBytes + (rowBytes >> 7)) * height;
    const uint64_t worst = TIFFWorstStripBytes(bitsPerPixel, width, height);
    // The sum is formed in 64 bits, so that a large image does not wrap before AnswerSize has to
    // fit it into the 32-bit answer.
    return AnswerSize(std::max(usual, worst) + TIFFWriterSizeEstimate(self) + 8 * height + 2048, size);
}

// Gathers the instance's current settings for the writer. It is called anew for each band and each
// metadata block, so a change made by LoadSettings or the dialog counts from the next call on.
WriterSettings WriterSettingsOf(const TIFFCodecInstance& self) {
    return {.compression = self.compressionSetting,
            .isBigEndian = self.bigEndianOutput != 0,
            .profile = self.iccProfile,
            .metadata = self.metadataList,
            .metadataBytes = self.metadataBytes,
            .writesExif = self.exifFlag != 0,
            .rgbThumbnail = self.rgbThumbnail,
            .rgbThumbnailInfo = self.rgbThumbnailInfo,
            .jpegThumbnail = self.jpegThumbnail,
            .sizeEstimate = TIFFWriterSizeEstimate(self)};
}

Result TIFF_CDPrepareCompress(TIFFCodecInstance& self, BandEncodeParams& params) {
    // Settings are not passed here; the writer gets them with BandCompress.
    return self.writer.PrepareCompress(params);
}

Result TIFF_CDBandCompress(TIFFCodecInstance& self, BandEncodeParams& params) {
    return self.writer.BandCompress(WriterSettingsOf(self), params);
}

Result TIFF_CDMakeTIFFBlock(TIFFCodecInstance& self, ImageDescHandle desc, Handle& out) {
    return self.writer.MakeTIFFBlock(WriterSettingsOf(self), desc, out);
}

// The data is a whole file, whose size the codec does not look for.
Result TIFF_CDCompressedImageSize(TIFFCodecInstance&, ImageDescHandle, const uint8_t*, int32_t,
                                  const DataLoadHook*, uint32_t&) {
    return kNotAvailable;
}

// Metadata, the Exif flag and the thumbnails come only with LoadSettings, and are not saved.
Result TIFF_CDSaveSettings(TIFFCodecInstance& self, Handle settings) {
    if (!settings) return kBadParameter;
    OwnedContainer container;
    // The atoms are collected in a container of its own and copied to the caller's handle in the
    // last step, so a failure before that leaves the handle as it was.
    TRY(HostAtomNewContainer(container.Out()));
    const AtomNode root(container);
    TRY(root.SetU8(kByteOrderAtom, self.bigEndianOutput ? kBigEndianByte : kLittleEndianByte));
    TRY(root.SetU32(kCompressionAtom, self.compressionSetting));
    if (self.iccProfile) TRY(root.SetData(kProfileAtom, ContentsOf(self.iccProfile)));
    return HostMemSetBlockBytes(settings, ContentsOf(container));
}

// Merges the given settings into the instance; a null handle changes nothing and is no error.
// Values are read into locals that start out as the current ones, so whatever the read leaves
// alone keeps its value. The fields below are assigned only after the read has succeeded, while
// the profile is read straight into the instance.
Result TIFF_CDLoadSettings(TIFFCodecInstance& self, Handle settings) {
    if (!settings) return kOk;
    uint8_t byteOrder = self.bigEndianOutput ? kBigEndianByte : kLittleEndianByte;
    uint32_t compression = self.compressionSetting;
    uint8_t exif = static_cast<uint8_t>(self.exifFlag);
    OwnedUserData metadata;
    uint32_t metadataBytes = self.metadataBytes;
    TIFFThumbnailInfo thumbnailInfo = self.rgbThumbnailInfo;
    OwnedHandle thumbnail;
    OwnedHandle jpegThumbnail;
    uint32_t jpegVersion = self.jpegThumbnailVersion;
    TRY(TIFF_CDReadSettings(settings, {.byteOrder = &byteOrder,
                                       .compression = &compression,
                                       .profile = &self.iccProfile,
                                       .metadata = &metadata,
                                       .metadataBytes = &metadataBytes,
                                       .exif = &exif,
                                       .thumbnailInfo = &thumbnailInfo,
                                       .thumbnail = &thumbnail,
                                       .jpegThumbnail = &jpegThumbnail,
                                       .jpegThumbnailVersion = &jpegVersion}));
    self.compressionSetting = compression;
    self.exifFlag = exif;
    self.bigEndianOutput = byteOrder == kBigEndianByte;
    // The list and its byte count are replaced together, because TIFFWriterSizeEstimate relies on
    // the count describing this list. Settings without metadata keep the earlier list.
    if (metadata) {
        self.metadataList = std::move(metadata);
        self.metadataBytes = metadataBytes;
    }
    // The info describes the layout of these pixels, so it is taken over only along with them.
    if (thumbnail) {
        self.rgbThumbnail = std::move(thumbnail);
        self.rgbThumbnailInfo = thumbnailInfo;
    }
    if (jpegThumbnail) {
        self.jpegThumbnail = std::move(jpegThumbnail);
        self.jpegThumbnailVersion = jpegVersion;
    }
    return kOk;
}

// Lets the user edit byte order and compression. The edits live in two locals until the dialog
// ends with OK; on Cancel, Run returns an error and TRY leaves before the instance is touched.
Result RunDialog(TIFFCodecInstance& self, Handle settings, ModalFilterProc filter) {
    uint32_t compression = self.compressionSetting;
    uint8_t byteOrder = self.bigEndianOutput ? kBigEndianByte : kLittleEndianByte;
    // Values in the caller's settings take precedence over the instance's own. If they cannot be
    // read, the dialog still opens.
    Ignore(TIFF_CDReadSettings(settings, {.byteOrder = &byteOrder, .compression = &compression}));

    DialogFrame dialog(filter);
    TRY(dialog.Open(self.instance, kDialog));
    const auto showControls = [&] {
        HostDlgSetValue(dialog, kLittleEndianBox, byteOrder == kLittleEndianByte);
        HostDlgSetValue(dialog, kCompressionPopUp, TIFFMenuItemFromCompression(compression));
    };
    showControls();
    TRY(dialog.Run([&](int16_t item) {
        if (item == kLittleEndianBox) {
            // The local is what counts: it is flipped first and the box is then set from it.
            byteOrder = byteOrder == kLittleEndianByte ? kBigEndianByte : kLittleEndianByte;
            showControls();
        } else if (item == kCompressionPopUp) {
            compression = TIFFCompressionFromMenuItem(HostDlgGetValue(dialog, kCompressionPopUp));
        }
    }));
    self.compressionSetting = compression;
    self.bigEndianOutput = byteOrder == kBigEndianByte;
    // The instance already holds the choice, so a failure to write it to the caller's handle does
    // not fail the dialog.
    if (settings) Ignore(TIFF_CDSaveSettings(self, settings));
    return kOk;
}

// Cancel is no failure here, and changes nothing.
Result TIFF_CDSettingsDialog(TIFFCodecInstance& self, Handle settings, const HostRect*,
                             ModalFilterProc filter) {
    return Allow(kUserCancelled, RunDialog(self, settings, filter));
}

Result TIFF_CDSettingsText(TIFFCodecInstance& self, Handle& text) {
    // Positions in the string list kStrings. Each inner list below makes one line, from one string
    // or from a label and its value; a compression other than PackBits reads as none.
    enum Item { kBigEndian = 1, kLittleEndian = 2, kCompressionLine = 3, kNone = 4, kPackBits = 5 };
    return MakeSettingsText(
        self.instance, kStrings,
        {{self.bigEndianOutput ? kBigEndian : kLittleEndian},
         {kCompressionLine, self.compressionSetting == kPackBitsCompression ? kPackBits : kNone}},
        text);
}

// The codec has no base: every selector without a row is refused.
// clang-format off
using Table = SelectorTable<TIFFCodecInstance, 0x2001F,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressionTimeAndQuality, CodecLosslessQuality>,
    On<codec::MaxCompressedSize, TIFF_CDMaxCompressedSize>,
    On<codec::PrepareCompress, TIFF_CDPrepareCompress>,
    On<codec::BandCompress, TIFF_CDBandCompress>,
    On<codec::PrepareDecompress, TIFF_CDPrepareDecompress>,
    On<codec::BandDecompress, TIFF_CDBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, TIFF_CDCompressedImageSize>,
    On<codec::SettingsDialog, TIFF_CDSettingsDialog>,
    On<codec::SaveSettings, TIFF_CDSaveSettings>,
    On<codec::LoadSettings, TIFF_CDLoadSettings>,
    On<codec::CompareDescriptions, TIFF_CDCompareDescriptions>,
    On<codec::SettingsText, TIFF_CDSettingsText>,
    On<codec::MakeTIFFBlock, TIFF_CDMakeTIFFBlock>>;
// clang-format on

}  // namespace

// Estimates the bytes a file needs besides its pixels. MaxCompressedSize and the writer both use
// it, so they agree as long as the settings stay the same in between. A 3000-byte profile and a
// 5000-byte RGB thumbnail give 8000 + 3000 + 5200 = 16200.
uint32_t TIFFWriterSizeEstimate(const TIFFCodecInstance& self) {
    uint64_t size = 8000;
    if (self.iccProfile) size += HostMemBlockSize(self.iccProfile);
    if (self.metadataList) {
        size += uint64_t(self.metadataBytes) + 100;
        // Type 0 starts the walk and also ends it. Each item adds 16 bytes to the size of the
        // list's contents.
        for (FourCC type = HostUserDataNextType(self.metadataList, 0); type != 0;
             type = HostUserDataNextType(self.metadataList, type)) {
            size += 16ull * HostUserDataCountType(self.metadataList, type);
        }
    }
    if (self.rgbThumbnail) size += HostMemBlockSize(self.rgbThumbnail) + 200;
    if (self.jpegThumbnail) size += HostMemBlockSize(self.jpegThumbnail) + 200;
    // Stops at the largest 32-bit value, since a wrapped sum would promise far too little room.
    return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

}  // namespace zv::tiff

// Makes the component's entry point, which finds the function for a selector in Table; a new call
// needs a row there.
ZV_DISPATCH_ENTRY(TIFF_CD, zv::tiff::Table)
