/*
 * Works out from header bytes alone how an image can be decoded and at which reduced size. A walk
 * over the marker segments finds SIZ, which gives the geometry and tile grid, and COD, which gives
 * the layers and resolutions. A JP2 header, when there is one, must agree with SIZ and can move
 * the image to the slow path. The resulting Overview then feeds the choice of level, so it has to
 * be filled successfully first.
 */
#include "jpeg2000/overview.h"

#include <cmath>

#include "frame/bytes/reader.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

constexpr size_t kMinimumSIZLength = 36;
constexpr size_t kIHDRSearchBytes = 64;
constexpr size_t kMaxComponents = 4;
constexpr uint8_t kEightBitUnsigned = 7;
constexpr float kSmallerLevelRatio = 0.618F;
constexpr int kBufferStep = 16;

// The main header's marker segments that carry a length.
bool HasLength(uint16_t marker) {
    // A marker outside this list, such as the start of a tile-part, ends the walk, so the search
    // never runs into tile data.
    return OneOf(marker, 0xFF51, 0xFF52, 0xFF53, 0xFF55, 0xFF5C, 0xFF5D, 0xFF5E, 0xFF5F, 0xFF60, 0xFF63,
                 0xFF64);
}

// The extent of [a, b) at that many discarded levels (ISO/IEC 15444-1, B.5).
int64_t LevelExtent(int levels, int64_t a, int64_t b) {
    // Both ends are rounded up before subtracting, because the origin matters: [1, 6) at one level
    // is 3 - 1 = 2 samples, where halving the length of 5 and rounding up would give 3.
    const int64_t step = int64_t{1} << levels;
    return (b + step - 1) / step - (a + step - 1) / step;
}

// A header that the fast path would draw in the wrong colours goes the slow way: a palette, a colour space
// other than sRGB or grey, or channels in another order.
bool IsPlainColour(Bytes header, uint16_t components) {
    if (FindSubBox(header, kPaletteBox)) return false;
    const std::optional<uint32_t> space = ReadColourSpace(header);
    if (space && !OneOf(EnumeratedColour(*space), EnumeratedColour::kSRGB, EnumeratedColour::kGrey))
        return false;
    // Without channel definitions the components are taken in their natural order.
    const std::optional<Bytes> channels = FindSubBox(header, kChannelsBox);
    if (!channels) return true;
    ByteReader fields(*channels);
    const uint16_t count = fields.U16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t channel = fields.U16();
        const uint16_t kind = fields.U16();
        const uint16_t association = fields.U16();
        // Associations count colours from 1, so channel 0 must belong to colour 1. Opacity is
        // accepted only as the last of two or four components, where the fast path looks for it.
        const bool isColour = kind == 0 && association == channel + 1;
        const bool isOpacity = kind == 1 && channel + 1 == components && OneOf(components, 2, 4);
        if (fields.Overran() || channel >= components || !(isColour || isOpacity)) return false;
    }
    return true;
}

}  // namespace

std::optional<size_t> FindJ2CMainHeaderMarkers(Bytes codestream, uint16_t marker) {
    ByteReader walk(codestream);
    while (walk.Remaining() >= 2) {
        const size_t at = walk.Position();
        const uint16_t found = walk.U16();
        size_t step = 2;
        if (found != kSOC) {
            if (!HasLength(found) || walk.Remaining() < 2) return {};
            // The stored length counts its own two bytes but not the marker's: a length of 41
            // makes a step of 43. SOC has no length and steps by 2.
            step = size_t{walk.U16()} + 2;
        }
        // Tested before the match, so a segment cut short is not reported even when its marker is
        // the one sought.
        if (at + step > codestream.size()) return {};
        if (found == marker) return at;
        walk.SeekTo(at + step);
    }
    return {};
}

std::optional<size_t> FindZVTokenNormal(Bytes boxes, FourCC type) {
    for (uint64_t at = 0; at < boxes.size();) {
        const std::optional<Box> box = ReadBox(boxes.subspan(at), at, boxes.size());
        if (!box) return {};
        if (box->type == type) return at;
        // Positions count from the start of `boxes`, so the end of one box is directly the start
        // of the next.
        at = box->End();
    }
    return {};
}

// The result is cleared first and filled as parsing goes on, so after a failure it may be partly
// set and must not be used.
Result GetOverview(std::optional<Bytes> header, Bytes codestream, Overview* out) {
    *out = {};
    const std::optional<size_t> siz = FindJ2CMainHeaderMarkers(codestream, kSIZ);
    if (!siz) return kNotFound;
    ByteReader fields(codestream.subspan(*siz + 2));
    const uint16_t length = fields.U16();
    if (length < kMinimumSIZLength) return kNotFound;
    fields.Skip(2);  // Rsiz
    const uint32_t width = fields.U32(), height = fields.U32();
    const uint32_t left = fields.U32(), top = fields.U32();
    const uint32_t tileWidth = fields.U32(), tileHeight = fields.U32();
    const uint32_t tileLeft = fields.U32(), tileTop = fields.U32();
    const uint16_t components = fields.U16();
    bool isSubsampled = false;
    // Looks at the sampling steps of the first four components at most; a step other than 1 in
    // either direction rules out the fast path.
    for (uint16_t c = 0; c < components && c < kMaxComponents; ++c) {
        fields.Skip(1);
        isSubsampled |= fields.U8() != 1;
        isSubsampled |= fields.U8() != 1;
    }
    // Has to precede the arithmetic below: `width - left` and `height - top` are unsigned and
    // would wrap, and the tile sizes are divisors.
    if (fields.Overran() || components == 0 || width <= left || height <= top || tileWidth == 0 ||
        tileHeight == 0 || tileLeft > left || tileTop > top)
        return kNotFound;
    if (!FitsCoordinates(int64_t{width} - left) || !FitsCoordinates(int64_t{height} - top))
        return kBadImageData;

    // Tiles are drawn as they are decoded, sample for pixel.
    out->path = isSubsampled ? DecodePath::kSlow : DecodePath::kFast;
    if (header) {
        const std::optional<size_t> at =
            FindZVTokenNormal(header->first(std::min(header->size(), kIHDRSearchBytes)), kImageHeaderBox);
        const std::optional<ImageHeader> image = ReadImageHeader(*header);
        // The header gives the size of the image area, the reference grid less its origin (ISO/IEC 15444-1,
        // B.2 and I.5.3.1).
        if (!at || !image || image->components != components || image->width != width - left ||
            image->height != height - top)
            return kNotFound;
        // The field holds the depth less one, so 7 means eight unsigned bits. Other depths and
        // colours are still drawn, by the slow path. A bare code-stream skips this test.
        if (image->bitsPerComponent != kEightBitUnsigned || !IsPlainColour(*header, components))
            out->path = DecodePath::kSlow;
    }

    out->numComps = std::min<int>(components, kMaxComponents);
    out->x0 = left;
    out->y0 = top;
    out->x1 = width;
    out->y1 = height;
    out->tileWidth = tileWidth;
    out->tileHeight = tileHeight;
    // Rounded up and counted from the tile grid's origin, not the image's: a width of 1000 with
    // tiles of 256 from 0 gives 1255 / 256 = 4.
    out->tilesAcross = (int64_t{width} - tileLeft + tileWidth - 1) / tileWidth;
    out->tilesDown = (int64_t{height} - tileTop + tileHeight - 1) / tileHeight;

    const std::optional<size_t> cod = FindJ2CMainHeaderMarkers(codestream, kCOD);
    if (!cod) return kNotFound;
    ByteReader style(codestream.subspan(*cod + 2));
    if (style.U16() <= 2) return kNotFound;
    // Passes over the coding style and the progression order; the later skip passes over the
    // component transform.
    style.Skip(2);
    out->numLayer = style.U16();
    style.Skip(1);
    // The field counts decompositions, and the undivided image is one resolution more: 5
    // decompositions make 6 resolutions.
    out->numResl = style.U8() + 1;
    return style.Status(kNotFound);
}

WantedSize GetWantedSize(const Overview& overview, int descHeight, const HostMatrix* matrix,
                         int discardPref) {
    float scale = 1.0F;
    if (matrix) {
        const auto entry = [&](int row, int column) {
            return float(HostFixToDouble(matrix->m[row][column]));
        };
        // The longer of the two row vectors gives the scale, so a pure rotation leaves it at 1,
        // and with unequal scaling the larger one decides.
        scale = std::max(std::hypot(entry(0, 0), entry(0, 1)), std::hypot(entry(1, 0), entry(1, 1)));
    }
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): not negative
    const auto wanted = static_cast<int64_t>(float(descHeight) * scale + 0.5F);

    int discarded = 0;
    int64_t height = LevelExtent(0, overview.y0, overview.y1);
    // An image is never enlarged by level choice: when at least the full height is wanted, nothing
    // is discarded here.
    if (overview.numResl > 1 && wanted < height) {
        for (int r = 1; r < overview.numResl; ++r) {
            const int64_t smaller = LevelExtent(r, overview.y0, overview.y1);
            if (smaller < wanted) break;
            discarded = r;
            height = smaller;
        }
        // For a height of 1080 and 324 wanted, the loop stops at 540, since 270 is too small.
        // 0.618 of 540 is 333, and 324 is below it, so 270 is taken after all. With 432 wanted,
        // 540 stays.
        if (wanted < static_cast<int64_t>(kSmallerLevelRatio * float(height)) &&
            discarded + 1 < overview.numResl)
            ++discarded;
    }
    // The preference can only raise the number, and also applies when the scale alone would
    // discard nothing. Values outside the range are ignored, which keeps at least one resolution.
    if (discardPref > 0 && discardPref < overview.numResl) discarded = std::max(discarded, discardPref);

    WantedSize size{.discarded = discarded,
                    .width = static_cast<int>(LevelExtent(discarded, overview.x0, overview.x1)),
                    .height = static_cast<int>(LevelExtent(discarded, overview.y0, overview.y1))};
    // A whole step more, within what the host can hold.
    size.bufferWidth = std::min(size.width - size.width % kBufferStep + kBufferStep, kMaxCoordinate);
    // A multiple of 16 still grows by a full step: 540 becomes 544, and 544 becomes 560.
    size.bufferHeight = std::min(size.height - size.height % kBufferStep + kBufferStep, kMaxCoordinate);
    return size;
}

}  // namespace zv::jp2
