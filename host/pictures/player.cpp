// Plays PICT data of version 1 or 2: clips, comments and pixels. It passes over opcodes that only set state,
// and fails at one that would draw anything else.
#include "frame/host/pictures.h"
#include "host/drawing/region.h"
#include "host/pictures/opcodes.h"
#include "host/pictures/recorder.h"
#include "host/pictures/stored_pixels.h"
#include "host/pictures/stored_region.h"

namespace zv {
namespace {

using namespace host::pict;
using host::Affine;

class Player {
public:
    Player(Bytes picture, Port port, const HostRect& destination)
        : reader_(picture), port_(port), destination_(destination) {}

    Result Play() {
        reader_.Skip(2);  // the size, which wraps
        SetFrame(reader_.Rect());
        const uint16_t version = reader_.U16();
        const bool hasWordOpcodes = version == kVersion && reader_.U16() == 0x02FF;
        if (!hasWordOpcodes && version != (kVersion << 8 | 1)) return kBadImageData;

        while (true) {
            if (hasWordOpcodes) reader_.Skip(reader_.Position() % 2);
            const uint16_t opcode = hasWordOpcodes ? reader_.U16() : reader_.U8();
            TRY(reader_.Status());
            if (opcode == kEndOfPicture) return kOk;
            TRY(PlayOpcode(opcode));
        }
    }

private:
    void SetFrame(const HostRect& frame) { placement_ = Affine::FromRects(frame, destination_); }

    Result PlayOpcode(uint16_t opcode) {
        switch (opcode) {
            case kHeader: return ReadHeader();
            case kClip: return ReadRegion(reader_, placement_, clip_.Out());
            case kOrigin: return MoveOrigin();
            case kLongComment: return PlayComment();
            case kEraseRect: return EraseRect();
            case kCompressedImage: return DrawCompressedImage();
            case kBitsRect:
            case kBitsRegion:
            case kPackBitsRect:
            case kPackBitsRegion:
            case kDirectBitsRect:
            case kDirectBitsRegion: return DrawPixels(opcode);
            default: return SkipStateOpcode(opcode, reader_) ? kOk : kUnsupportedFeature;
        }
    }

    // The coordinates of an extended picture are those of its own resolution.
    Result ReadHeader() {
        ByteReader header(reader_.Take(24));
        const bool isExtended = header.I16() == -2;
        header.Skip(10);
        if (const HostRect frame = header.Rect(); isExtended && !frame.IsEmpty()) SetFrame(frame);
        return kOk;
    }

    Result MoveOrigin() {
        placement_ = Affine{.tx = -double(reader_.I16()), .ty = -double(reader_.I16())}.Then(placement_);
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

    Result EraseRect() {
        HostRect rect = reader_.Rect();
        TRY(reader_.Status());
        placement_.TransformRect(&rect);
        const ClipScope keep;
        OwnedRegion clip;
        if (clip_) TRY(host::CopyRegion(clip_, clip.Out()));
        Region swapped = clip.Release();
        HostDrawSwapClip(&swapped);
        return HostDrawEraseRect(rect);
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
        OwnedRegion mask;
        if (maskSize > 0) {
            ByteReader stored(image.Take(maskSize));
            TRY(ReadRegion(stored, placement_, mask.Out()));
            if (clip_) TRY(host::IntersectRegion(mask, clip_));
        }
        TRY(image.Status());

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

        const HostMatrix placed = Affine::From(matrix).Then(placement_).ToMatrix();
        return HostImgDecompressEx({.desc = desc,
                                    .data = data,
                                    .destination = &port_->pixMap,
                                    .sourceRect = &source,
                                    .matrix = &placed,
                                    .mode = mode,
                                    .mask = mask ? mask.Get() : clip_.Get(),
                                    .accuracy = accuracy});
    }

    Result DrawPixels(uint16_t opcode) {
        StoredPixels stored;
        TRY(ReadPixels(opcode, reader_, placement_, &stored));
        if (stored.mask) TRY(host::IntersectRegion(stored.mask, clip_));
        return HostDrawCopyPixels(stored.pixels->pixMap, port_->pixMap, stored.from, stored.to, stored.mode,
                                  stored.mask ? stored.mask : clip_);
    }

    ByteReader reader_;
    Port port_;
    HostRect destination_;
    Affine placement_;
    OwnedRegion clip_;
};

}  // namespace

Result HostDrawPlayPicture(Picture picture, const HostRect& destination) {
    const Port port = HostDrawGetPort();
    if (!picture || !port) return kBadParameter;
    const HandleLock lock(picture);
    return Player(lock.Contents(), port, destination).Play();
}

}  // namespace zv
