// A stored description and data that need not agree, as a zvif file or a picture can pair them.
#include <algorithm>

#include "frame/bytes/reader.h"
#include "frame/host/imaging.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {
namespace {

constexpr FourCC kDecompressorType = "imdc"_cc;
constexpr int16_t kLargestSide = 256;

// Bits of the second input byte, which can be combined.
enum Flags : uint8_t { kLoads = 1, kSmallestBands = 2, kGreyDestination = 4 };

}  // namespace

void Decompress(Bytes input) {
    // Built on the first call, so the library has to be loaded before then.
    static const std::vector<FourCC> codecs = SubtypesOf(kDecompressorType);
    ByteReader reader(input);
    const uint8_t choice = reader.U8();
    const uint8_t flags = reader.U8();
    const uint16_t descSize = reader.U16();
    // A length beyond the input takes what is left: 500 with 86 bytes remaining gives a
    // description of 86 and no data. Overran therefore catches inputs shorter than the four header
    // bytes.
    const Bytes stored = reader.Take(std::min<size_t>(descSize, reader.Remaining()));
    if (codecs.empty() || reader.Overran()) return;
    const Bytes data = reader.Rest();

    OwnedHandle block;
    if (HostMemBlockFromBytes(stored, block.Out()) != kOk) return;
    const auto desc = ImageDescHandle(block.Get());
    if (HostUtilDescFromBigEndian(desc) != kOk) return;
    // Set after the conversion, which would otherwise swap it. With 5 codecs, choice 7 picks index
    // 2.
    desc->codecType = codecs[choice % codecs.size()];

    // Only the destination is bounded: a width of -3 becomes 1 and 5000 becomes 256, while the
    // description keeps its claim.
    const auto side = [](int16_t length) { return std::clamp<int16_t>(length, 1, kLargestSide); };
    OwnedOffscreen offscreen;
    const PixelFormat format = flags & kGreyDestination ? 40 : 32;
    if (HostImgNewOffscreen(offscreen.Out(), format,
                            HostRect::OfSize(side(desc->width), side(desc->height))) != kOk) {
        return;
    }
    const DeliveryScope delivery(flags & kLoads, flags & kSmallestBands);
    Ignore(HostImgDecompressEx({.desc = desc, .data = data, .destination = &offscreen->pixMap}));
}

}  // namespace zv::fuzz
