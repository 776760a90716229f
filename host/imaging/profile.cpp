#include "frame/bytes/reader.h"
#include "frame/host/imaging.h"

namespace zv {

Result HostImgProfileQuery(Handle profile, PixelFormat format, bool* fits) {
    if (!profile) return kBadParameter;
    // ICC.1, 7.2: a header of 128 bytes that counts the whole profile and bears the profile file signature.
    constexpr uint32_t kHeaderSize = 128;
    const Bytes bytes = ContentsOf(profile);
    ByteReader header(bytes);
    const uint32_t size = header.U32();
    header.Skip(12);
    const FourCC colorSpace = header.U32();
    header.Skip(16);
    const bool isProfile = size >= kHeaderSize && size <= bytes.size() && header.U32() == "acsp"_cc;
    *fits = false;
    if (!isProfile) return kOk;

    const bool isGrey = IsGreyDepth(format) || OneOf(format, 1, kGrey16, kAlphaGrey16);
    *fits = format == 0 || colorSpace == (isGrey ? "GRAY"_cc : format == kCMYK ? "CMYK"_cc : "RGB "_cc);
    return kOk;
}

}  // namespace zv
