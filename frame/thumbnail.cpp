/*
 * Turns an exporter's thumbnail setting into an offscreen picture, and stores that setting among
 * the video settings. The setters and readers share a ThumbnailSetting that the caller owns, with
 * limits kept just as given, even below 1. They gain their meaning only in TIFFThumbnailSize,
 * which DrawThumbnail calls between asking the target for its input bounds and having it draw into
 * the new offscreen.
 */
#include "frame/thumbnail.h"

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/host/exporter.h"

namespace zv {
namespace {

constexpr int32_t kDefaultLimit = 160;
constexpr size_t kThumbnailSettingsAtomSize = 12;

}  // namespace

Result SetExportThumbnail(ThumbnailSetting& self, bool on, int32_t maxWidth, int32_t maxHeight) {
    self = {on, maxWidth, maxHeight};
    return kOk;
}

Result GetExportThumbnail(ThumbnailSetting& self, bool* on, int32_t* maxWidth, int32_t* maxHeight) {
    if (!on && !maxWidth && !maxHeight) return kBadParameter;
    StoreIfWanted(on, self.thumbnailOn);
    StoreIfWanted(maxWidth, self.thumbMaxWidth);
    StoreIfWanted(maxHeight, self.thumbMaxHeight);
    return kOk;
}

Result WriteThumbnailSettings(const AtomNode& video, const ThumbnailSetting& thumbnail) {
    return video.SetData(kThumbnailSettingsAtom, FieldWriter<kThumbnailSettingsAtomSize>()
                                                     .U32(thumbnail.thumbnailOn)
                                                     .U32(thumbnail.thumbMaxWidth)
                                                     .U32(thumbnail.thumbMaxHeight));
}

void ReadThumbnailSettings(const AtomNode& video, ThumbnailSetting& thumbnail) {
    std::array<uint8_t, kThumbnailSettingsAtomSize> data;
    // A missing atom, or one not of exactly 12 bytes, leaves the setting as it was.
    if (video.CopyData(kThumbnailSettingsAtom, data) != kOk) return;
    ByteReader fields(data);
    // Only the low byte of the flag word counts, so 0x100 reads as off. Braces evaluate from left
    // to right, which keeps the three reads in stored order.
    thumbnail = {(fields.U32() & 0xFF) != 0, fields.I32(), fields.I32()};
}

// A very wide or tall image would otherwise get a side of 0.
HostRect TIFFThumbnailSize(const HostRect& bounds, int32_t maxWidth, int32_t maxHeight) {
    if (maxWidth < 1) {
        if (maxHeight < 1) maxHeight = kDefaultLimit;
        maxWidth = maxHeight;
    } else if (maxHeight < 1) {
        maxHeight = maxWidth;
    }
    int64_t width = bounds.Width();
    int64_t height = bounds.Height();
    // An image within both limits keeps its size; nothing is enlarged.
    if (width <= maxWidth && height <= maxHeight) return HostRect::OfSize(width, height);
    // Compares aspect ratios without dividing. For 4000 by 3000 in 160 by 160, 640000 is not below
    // 480000, so the width becomes 160 and the height 160 * 3000 / 4000 = 120.
    if (maxHeight * width < maxWidth * height) {
        width = maxHeight * width / height;
        height = maxHeight;
    } else {
        height = maxWidth * height / width;
        width = maxWidth;
    }
    return HostRect::OfSize(std::max<int64_t>(width, 1), std::max<int64_t>(height, 1));
}

Result DrawThumbnail(const TargetedStorage& self, const ThumbnailSetting& thumbnail, OwnedOffscreen& out) {
    HostRect bounds;
    TRY(Call(self.target, exporter::GetInputBounds, &bounds));
    if (bounds.IsEmpty()) return kBadParameter;
    const HostRect size = TIFFThumbnailSize(bounds, thumbnail.thumbMaxWidth, thumbnail.thumbMaxHeight);
    TRY(HostImgNewOffscreen(out.Out(), 24, size));
    return Call(self.target, exporter::DrawInput, out.Get(), kNoDevice, &bounds, &size);
}

}  // namespace zv
