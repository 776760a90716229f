#include "frame/bytes/reader.h"
#include "frame/host/imaging.h"

namespace zv {

Result HostImgProfileQuery(Handle profile, PixelFormat format, bool* fits) {
    if (!profile) return kBadParameter;
    ByteReader header(ContentsOf(profile));
    header.Skip(16);  // ICC.1, 7.2.6
    const FourCC colorSpace = header.U32();

    const bool isGrey = IsGreyDepth(format) || OneOf(format, 1, kGrey16, kAlphaGrey16);
    *fits = format == 0 || colorSpace == (isGrey ? "GRAY"_cc : format == kCMYK ? "CMYK"_cc : "RGB "_cc);
    return kOk;
}

}  // namespace zv
