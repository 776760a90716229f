// Picture files: 512 bytes that say nothing, then the picture.
#include "frame/host/pictures.h"
#include "frame/owners.h"
#include "host/drawing/dither.h"
#include "host/pictures/recorder.h"

namespace zv {
namespace {

constexpr uint32_t kPictureFileHeaderSize = 512;

Result OpenPictureFile(Handle fileRef, FourCC refType, OwnedInstance& handler, uint32_t* size) {
    TRY(HostDataRefOpenHandler(fileRef, refType, handler.Out()));
    TRY(Call(handler, data_handler::OpenRead));
    TRY(Call(handler, data_handler::GetDataSize, size));
    return *size < kPictureFileHeaderSize + 10 ? kBadImageData : kOk;
}

}  // namespace

Result HostImgReadPictFile(Handle fileRef, FourCC refType, Picture* out) {
    *out = nullptr;
    OwnedInstance handler;
    uint32_t size = 0;
    TRY(OpenPictureFile(fileRef, refType, handler, &size));
    OwnedHandle picture;
    TRY(HostMemNewBlock(size - kPictureFileHeaderSize, picture.Out()));
    {
        const HandleLock lock(picture);
        TRY(Call(handler, data_handler::ReadAt, lock.Contents().data(), kPictureFileHeaderSize,
                 static_cast<uint32_t>(lock.Contents().size())));
    }
    *out = picture.Release();
    return kOk;
}

// Into a port of indices the picture is drawn in full colour first, over a copy of what the port shows, so
// that its pixels and shapes meet as they would in a deep port; the whole is then copied back with error
// diffusion, inside the port's clip.
Result HostImgDrawPictDithered(Picture picture, const HostRect& destination) {
    const Port port = HostDrawGetPort();
    if (!port || host::pict::ProcsFor(port->pixMap) || !host::Dithers(port->pixMap, GraphicsMode::kCopy))
        return HostDrawPlayPicture(picture, destination);
    const HostRect area = destination.Intersection(port->pixMap.frameRect);
    if (area.IsEmpty()) return HostDrawPlayPicture(picture, destination);

    OwnedOffscreen deep;
    TRY(HostImgNewOffscreen(deep.Out(), 32, area));
    TRY(HostDrawCopyPixels(port->pixMap, deep->pixMap, area, area, GraphicsMode::kSourceCopy));
    {
        const PortScope scope(deep);
        TRY(HostDrawPlayPicture(picture, destination));
    }
    return HostDrawCopyPixels(deep->pixMap, port->pixMap, area, area, GraphicsMode::kCopy);
}

}  // namespace zv
