// Picture files: 512 bytes that say nothing, then the picture.
#include "frame/host/pictures.h"
#include "frame/owners.h"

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

Result HostImgDrawPictDithered(Picture picture, const HostRect& destination) {
    return HostDrawPlayPicture(picture, destination);
}

}  // namespace zv
