// Plays PICT data of version 1 or 2: clips, comments, pixels, compressed images, lines, shapes and regions,
// with the state that the picture sets for them. It passes over the opcodes that the format reserves, and
// fails at one that would draw anything else.
#include "frame/host/pictures.h"
#include "host/drawing/region.h"
#include "host/drawing/transfer.h"
#include "host/pictures/opcodes.h"
#include "host/pictures/playing.h"
#include "host/pictures/recorder.h"
#include "host/pictures/shape_opcodes.h"
#include "host/pictures/state_opcodes.h"
#include "host/pictures/stored_pixels.h"
#include "host/pictures/stored_region.h"
#include "host/pictures/text_opcodes.h"

namespace zv {
namespace {

using namespace host;
using namespace host::pict;

class Player {
public:
    Player(Bytes picture, Port port, const HostRect& destination)
        : reader_(picture), port_(port), canvas_(port, destination) {}

    Result Play() {
        reader_.Skip(2);  // the size, which wraps
        canvas_.SetFrame(reader_.Rect());
        const uint16_t version = reader_.U16();
        isVersion2_ = version == kVersion && reader_.U16() == 0x02FF;
        if (!isVersion2_ && version != (kVersion << 8 | 1)) return kBadImageData;

        while (true) {
            if (isVersion2_) reader_.Skip(reader_.Position() % 2);
            const uint16_t opcode = isVersion2_ ? reader_.U16() : reader_.U8();
            TRY(reader_.Status());
            if (opcode == kEndOfPicture) return kOk;
            TRY(PlayOpcode(opcode));
        }
    }

private:
    Result PlayOpcode(uint16_t opcode) {
        switch (opcode) {
            case kHeader: return ReadHeader();
            case kVersion: return SkipVersion();
            case kClip: return canvas_.ReadClip(reader_);
            case kLongComment: return PlayComment();
            case kCompressedImage: return DrawCompressedImage();
            case kBitsRect:
            case kBitsRegion:
            case kPackBitsRect:
            case kPackBitsRegion:
            case kDirectBitsRect:
            case kDirectBitsRegion: return DrawPixels(opcode);
            default: break;
        }
        if (IsStateOpcode(opcode)) return ReadStateOpcode(opcode, reader_, state_, canvas_);
        if (IsLineOpcode(opcode)) return PlayLineOpcode(opcode, reader_, state_, canvas_);
        if (IsShapeOpcode(opcode)) return PlayShapeOpcode(opcode, reader_, state_, canvas_);
        if (IsTextOpcode(opcode)) return PlayTextOpcode(opcode, reader_, state_, canvas_);
        return SkipReservedOpcode(opcode, reader_) ? kOk : kUnsupportedFeature;
    }

    // The coordinates of an extended picture are those of its own resolution.
    Result ReadHeader() {
        ByteReader header(reader_.Take(24));
        const bool isExtended = header.I16() == -2;
        header.Skip(10);
        if (const HostRect frame = header.Rect(); isExtended && !frame.IsEmpty()) canvas_.SetFrame(frame);
        return kOk;
    }

    Result SkipVersion() {
        reader_.Skip(isVersion2_ ? 2 : 1);
        return kOk;
    }

    Result PlayComment() {
        const int16_t kind = reader_.I16();
        const Bytes data = reader_.Take(reader_.U16());
        TRY(reader_.Status());
        OwnedHandle comment;
        TRY(HostMemBlockFromBytes(data, comment.Out()));
        return HostDrawPictureComment(kind, comment);
    }

    // Opcode 0x8200: its length, the placement, a mask, then a description and the data that it describes.
    Result DrawCompressedImage() {
        ByteReader image(reader_.Take(reader_.U32()));
        TRY(reader_.Status());
        image.Skip(2);  // the version
        HostMatrix matrix;
        for (auto& row : matrix.m) {
            for (Fixed& value : row) value = image.I32();
        }
        const uint32_t matteSize = image.U32();
        image.Skip(8);  // the matte's rectangle
        const auto mode = GraphicsMode{image.U16()};
        const HostRect source = image.Rect();
        const uint32_t accuracy = image.U32();
        const uint32_t maskSize = image.U32();
        image.Skip(matteSize);
        OwnedRegion stored;
        if (maskSize > 0) {
            ByteReader storedMask(image.Take(maskSize));
            TRY(ReadRegion(storedMask, canvas_.Placement(), stored.Out()));
        }
        TRY(image.Status());
        OwnedRegion mask;
        TRY(canvas_.NewMask(stored, mask.Out()));

        // The description is as long as it says, within what is there; the data as long as it says.
        ByteReader peek(image.Rest());
        const uint32_t descSize = peek.U32();
        TRY(peek.Status());
        if (descSize < sizeof(ImageDesc) || descSize > image.Remaining()) return kBadImageData;
        OwnedHandle block;
        TRY(HostMemBlockFromBytes(image.Take(descSize), block.Out()));
        const OwnedDesc desc(ImageDescHandle(block.Release()));
        TRY(HostUtilDescFromBigEndian(desc));
        if (desc->dataSize < 0 || static_cast<size_t>(desc->dataSize) > image.Remaining())
            return kBadImageData;
        const Bytes data = image.Take(desc->dataSize);

        const Affine placement = Affine::From(matrix).Then(canvas_.Placement());
        const HostMatrix placed = placement.ToMatrix();
        const DecompressRequest request{.desc = desc,
                                        .data = data,
                                        .destination = &port_->pixMap,
                                        .sourceRect = &source,
                                        .matrix = &placed,
                                        .mode = mode,
                                        .mask = mask,
                                        .accuracy = accuracy};
        if (IsBlend(mode) || OneOf(mode, GraphicsMode::kSourceCopy, GraphicsMode::kCopy))
            return HostImgDecompressEx(request);
        return DrawImageInMode(request, placement, uint16_t(mode));
    }

    // An image in a mode that combines it with what is there is decompressed where it can be seen, and that
    // is painted in the mode. Only an upright image covers all of its rectangle.
    Result DrawImageInMode(DecompressRequest request, const Affine& placement, uint16_t storedMode) {
        const std::optional<Transfer> mode = TransferOf(storedMode);
        if (!mode || !placement.IsUpright()) return kUnsupportedFeature;
        HostRect bounds = request.sourceRect->Intersection(request.desc->Bounds());
        placement.TransformRect(&bounds);
        const HostRect visible = bounds.Intersection(canvas_.Visible());
        if (visible.IsEmpty()) return kOk;
        OwnedRegion area;
        TRY(HostDrawRectRegion(visible, area.Out()));
        TRY(IntersectRegion(area, request.mask));
        OwnedOffscreen placed;
        TRY(HostImgNewOffscreen(placed.Out(), 32, visible));
        request.destination = &placed->pixMap;
        request.mode = GraphicsMode::kCopy;
        request.mask = nullptr;
        TRY(HostImgDecompressEx(request));
        const Ink ink{.source = {.pixels = &placed->pixMap}, .mode = *mode, .colors = state_.colors};
        return canvas_.Draw(kCompressedImage, area, ink);
    }

    // Copies that neither colour their pixels nor combine them with what is there go through the host's
    // copying; the others are painted in their mode.
    Result DrawPixels(uint16_t opcode) {
        StoredPixels stored;
        TRY(ReadPixels(opcode, reader_, canvas_.Placement(), &stored));
        OwnedRegion mask;
        TRY(canvas_.NewMask(stored.mask, mask.Out()));
        const bool isPlainCopy =
            TransferOf(stored.mode) == Transfer::kSourceCopy && IsUncoloured(state_.colors);
        if (isPlainCopy || IsBlend(GraphicsMode{stored.mode})) {
            return HostDrawCopyPixels(stored.pixels->pixMap, port_->pixMap, stored.from, stored.to,
                                      GraphicsMode{stored.mode}, mask);
        }
        const std::optional<Transfer> mode = TransferOf(stored.mode);
        if (!mode || stored.from.IsEmpty() || stored.to.IsEmpty()) return mode ? kOk : kUnsupportedFeature;

        // The pixels, scaled onto their place as far as it can be seen, are the source.
        const HostRect visible = stored.to.Intersection(canvas_.Visible());
        if (visible.IsEmpty()) return kOk;
        OwnedOffscreen placed;
        TRY(HostImgNewOffscreen(placed.Out(), 32, visible));
        const HostRect present = stored.from.Intersection(stored.pixels->pixMap.frameRect);
        if (present.IsEmpty()) return kOk;
        HostRect to = present;
        HostDrawMapRect(&to, stored.from, stored.to);
        TRY(TransferToRect({stored.pixels->pixMap, present}, {placed->pixMap}, to));
        OwnedRegion area;
        TRY(HostDrawRectRegion(to.Intersection(visible), area.Out()));
        TRY(IntersectRegion(area, mask));
        const Ink ink{.source = {.pixels = &placed->pixMap}, .mode = *mode, .colors = state_.colors};
        return canvas_.Draw(opcode, area, ink);
    }

    static bool IsUncoloured(const DrawingColors& colors) {
        return colors.foreground == DrawingColors{}.foreground &&
               colors.background == DrawingColors{}.background;
    }

    ByteReader reader_;
    Port port_;
    bool isVersion2_ = false;
    Canvas canvas_;
    PictureState state_;
};

}  // namespace

Result HostDrawPlayPicture(Picture picture, const HostRect& destination) {
    const Port port = HostDrawGetPort();
    if (!picture || !port) return kBadParameter;
    const HandleLock lock(picture);
    return Player(lock.Contents(), port, destination).Play();
}

}  // namespace zv
