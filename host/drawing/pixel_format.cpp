/*
 * Answers how many bits a pixel of a format takes, from fixed rules first and then from a registry
 * that callers fill while the program runs. A mutex guards the registry.
 */
#include <map>
#include <mutex>

#include "frame/host/pixels.h"

namespace zv {
namespace {

std::mutex formatsMutex;
std::map<PixelFormat, int> registeredFormats;

}  // namespace

int HostImgPixelFormatDepth(PixelFormat format) {
    // The depth is the remainder by 32, so format 40 gives 8.
    if (IsIndexedDepth(format) || IsGreyDepth(format)) return static_cast<int>(format % 32);
    if (OneOf(format, 16, kGrey16, kLittle555, kLittle565)) return 16;
    if (OneOf(format, 24, 32, kAlphaGrey16, kCMYK)) return 32;
    if (format == kRGB48) return 48;
    if (format == kARGB64) return 64;

    const std::lock_guard lock(formatsMutex);
    const auto found = registeredFormats.find(format);
    // Registration refuses a depth of 0, so 0 here means an unregistered format.
    return found != registeredFormats.end() ? found->second : 0;
}

Result HostImgSetPixelFormatInfo(PixelFormat format, const PixelFormatInfo& info) {
    if (info.bitsPerPixel == 0 || info.bitsPerPixel > 64) return kBadParameter;
    const std::lock_guard lock(formatsMutex);
    registeredFormats[format] = info.bitsPerPixel;
    return kOk;
}

ptrdiff_t HostImgPixMapPtrRowBytes(const PixMap& map) {
    return map.rowBytes;
}

}  // namespace zv
