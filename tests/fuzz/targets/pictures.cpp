// PICT data comes from files and from the clipboard: the host's player walks opcodes, regions and pixel data
// that nobody checked.
#include <algorithm>

#include "frame/bytes/reader.h"
#include "frame/host/drawing.h"
#include "frame/host/memory.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {
namespace {

constexpr int16_t kLargestSide = 256;

}  // namespace

void Pictures(Bytes input) {
    OwnedHandle picture;
    if (HostMemBlockFromBytes(input, picture.Out()) != kOk) return;
    // The frame follows the size word; the player draws it onto a destination of at most a small size.
    ByteReader frame(input);
    frame.Skip(2);
    const int16_t top = int16_t(frame.U16());
    const int16_t left = int16_t(frame.U16());
    const int16_t bottom = int16_t(frame.U16());
    const int16_t right = int16_t(frame.U16());
    const auto side = [](int32_t length) { return int16_t(std::clamp<int32_t>(length, 1, kLargestSide)); };
    const HostRect destination = HostRect::OfSize(side(int32_t(right) - left), side(int32_t(bottom) - top));
    OwnedOffscreen offscreen;
    if (HostImgNewOffscreen(offscreen.Out(), 32, destination) != kOk) return;
    const PortScope scope(offscreen);
    Ignore(HostDrawPlayPicture(picture, destination));
}

}  // namespace zv::fuzz
