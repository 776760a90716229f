// Plays PICT data of version 1 or 2: clips, comments and pixels. It passes over opcodes that only set state,
// and fails at one that would draw anything else.
#include "host/drawing/region.h"
#include "host/pictures/opcodes.h"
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
            case kLongComment:
                reader_.Skip(2);
                reader_.Skip(reader_.U16());
                return kOk;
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
