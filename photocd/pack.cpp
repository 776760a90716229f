/*
 * Gives bounded access to an image's bytes, whether they lie in memory or come through the loading
 * procedure, and tells raw rows from a pack. An Attach comes first, since the reads and the size
 * depend on the source it sets; ProbeHeader then decides the format through ReadAt.
 */
#include "photocd/pack.h"

#include "frame/bytes/endian.h"

namespace zv::photocd {

void PackData::Attach(const BandDecodeParams& params) {
    source_ = DataSource(params);
    source_.HideLoadErrors();
    memory_ = source_.InMemory() ? Bytes(params.dataPtr, source_.Size()) : Bytes();
}

void PackData::Attach(ImageDescHandle desc, const uint8_t* data, int32_t bytes, const DataLoadHook* hook) {
    BandDecodeParams params{.imageDesc = desc, .dataPtr = data, .bufferBytes = data ? bytes : 0};
    if (hook) params.dataLoadHook = *hook;
    Attach(params);
}

Result PackData::ReadAt(uint64_t position, MutableBytes out) {
    // The position is tested first so that the subtraction cannot wrap: of 100 bytes, a read of 11
    // at 90 fails because 11 > 10.
    if (position > Size() || out.size() > Size() - position) return kBadImageData;
    if (InMemory()) {
        std::copy_n(memory_.data() + position, out.size(), out.data());
        return kOk;
    }
    TRY(source_.SeekTo(position));
    return source_.Read(out);
}

Result PackData::ViewAt(uint64_t position, uint64_t count, Bytes* out) const {
    if (!InMemory() || position > Size() || count > Size() - position) return kBadImageData;
    *out = memory_.subspan(position, count);
    return kOk;
}

Result ProbeHeader(PackData& data, const ImageDesc& desc, PackHeader* out) {
    *out = {};
    // Raw rows take 3/2 bytes a pixel, 36864 for 192x128; the 64-bit product keeps large
    // dimensions from overflowing.
    const int64_t rawSize = int64_t{desc.width} * desc.height * 3 / 2;
    if (desc.dataSize == rawSize) {
        out->isRaw = true;
        return kOk;
    }
    std::array<uint8_t, 16> fields{};
    // Data too short to hold the mark is not an error yet: it may still pass as raw below.
    const bool isPack = data.ReadAt(kPackMarkOffset, MutableBytes(fields).first(7)) == kOk &&
                        TextOf(Bytes(fields).first(7)) == "PCD_IPI";
    if (isPack) {
        if (data.Size() < kHeaderBytes) return kBadImageData;
        TRY(data.ReadAt(kSectorFieldsOffset, MutableBytes(fields).first(4)));
        out->sectors4Base = Load<uint16_t>(&fields[0], std::endian::big);
        out->sectors16Base = Load<uint16_t>(&fields[2], std::endian::big);
        return kOk;
    }
    if (desc.dataSize == 0 && desc.width == 192 && desc.height == 128) {
        out->isRaw = true;
        return kOk;
    }
    return kBadImageData;
}

// Other widths answer false and leave the output untouched. At 3/2 bytes a pixel the 768x512 image
// takes 288 sectors, so 96 + 288 meets kBaseSectionEnd at 384.
bool FindBaseImage(int width, BaseImage* out) {
    switch (width) {
        case 192: *out = {192, 128, 4 * kSectorBytes}; return true;
        case 384: *out = {384, 256, 23 * kSectorBytes}; return true;
        case 768: *out = {768, 512, 96 * kSectorBytes}; return true;
        default: return false;
    }
}

}  // namespace zv::photocd
