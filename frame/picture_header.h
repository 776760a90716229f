#pragma once

#include "frame/bytes/reader.h"

namespace zv {

// What the first bytes of a picture say.
struct PictureHeader {
    HostRect frame;
    Resolution resolution;
};

// kBadImageData when the picture is too short to have a frame, or the frame too large for its size to be
// told.
inline Result ReadPictureHeader(Bytes picture, PictureHeader* out) {
    constexpr size_t kExtendedHeaderSize = 40;
    ByteReader reader(picture);
    reader.Skip(2);
    *out = {reader.Rect(), {}};
    TRY(reader.Status());
    if (std::max(out->frame.Width(), out->frame.Height()) > kMaxCoordinate) return kBadImageData;

    // Version 2, a header opcode, and the header's own version -2.
    reader.Skip(2);
    if (picture.size() >= kExtendedHeaderSize && reader.I16() > 0x0200 && reader.U32() == 0x0C00FFFE) {
        reader.Skip(2);
        out->resolution = {reader.I32(), reader.I32()};
    }
    return kOk;
}

}  // namespace zv
