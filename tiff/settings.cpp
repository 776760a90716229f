/*
 * Reads stored TIFF settings from a tree of atoms into the outputs a caller asks for, and
 * translates between compression values and menu items. An absent atom or a null output is passed
 * over and leaves the caller's value alone, so defaults can be set beforehand. The thumbnail
 * readers rely on the main function to check that their atoms exist. An error ends the reading at
 * once, while outputs filled before it keep their new values.
 */
#include "tiff/settings.h"

#include "frame/bytes/reader.h"
#include "frame/host/user_data.h"

namespace zv::tiff {
namespace {

constexpr int kPackBitsItem = 2;

// Copies an atom's data into a new handle; none when the atom is empty.
Result CopyToHandle(Bytes data, OwnedHandle& out) {
    // The old contents go first, so an empty atom or a failed copy does not leave a stale handle
    // behind.
    out.Reset();
    return data.empty() ? kOk : HostMemBlockFromBytes(data, out.Out());
}

Result ReadThumbnail(const AtomNode& root, TIFFThumbnailInfo& info, OwnedHandle& pixels) {
    std::array<uint8_t, 20> words;
    TRY(root.CopyData(kThumbnailInfoAtom, words));
    ByteReader reader(words);
    // Braces make the five reads run from left to right, matching the order of the stored words;
    // function arguments would have no such guarantee.
    const TIFFThumbnailInfo read{reader.U32(), reader.U32(), reader.U32(), reader.U32(), reader.U32()};
    if (read.version != 1 || read.bitsPerPixel != 24) return kBadParameter;
    // Rows that promise more than the pixels hold would be read past their end.
    if (uint64_t{read.rowBytes} * read.height > root.Data(kThumbnailAtom)->size()) return kBadParameter;
    // The pixels are copied to a local handle first, so a failure leaves both info and pixels as
    // they were.
    OwnedHandle copy;
    TRY(CopyToHandle(*root.Data(kThumbnailAtom), copy));
    info = read;
    pixels = std::move(copy);
    return kOk;
}

Result ReadJPEGThumbnail(const AtomNode& root, uint32_t& version, OwnedHandle& stream) {
    std::array<uint8_t, 4> word;
    TRY(root.CopyData(kJPEGThumbnailVersionAtom, word));
    // Version 1 is the one accepted, and both outputs change only after the copy has succeeded.
    if (LoadBig<uint32_t>(word.data()) != 1) return kBadParameter;
    OwnedHandle copy;
    TRY(CopyToHandle(*root.Data(kJPEGThumbnailAtom), copy));
    version = 1;
    stream = std::move(copy);
    return kOk;
}

}  // namespace

Result TIFF_CDReadSettings(Handle settings, const TIFFSettingsOut& out) {
    if (!settings) return kOk;
    AtomNode root;
    TRY(OpenCodecSettings(settings, &root));
    if (!root) return kOk;

    // An unknown byte order is ignored and not treated as an error, as is an unknown compression
    // below.
    if (const auto order = root.U8(kByteOrderAtom); out.byteOrder && order && *order <= kLittleEndianByte) {
        *out.byteOrder = *order;
    }
    if (const auto compression = root.U32(kCompressionAtom);
        out.compression && compression && OneOf(*compression, kNoCompression, kPackBitsCompression)) {
        *out.compression = *compression;
    }
    if (const auto profile = root.Data(kProfileAtom); out.profile && profile) {
        TRY(CopyToHandle(*profile, *out.profile));
    }
    if (const auto metadata = root.Data(kMetadataAtom); out.metadata && metadata) {
        StoreIfWanted(out.metadataBytes, static_cast<uint32_t>(metadata->size()));
        // The flattened bytes are needed just as input for building the user data, so the handle
        // is local.
        OwnedHandle flattened;
        TRY(HostMemBlockFromBytes(*metadata, flattened.Out()));
        TRY(HostUserDataFromHandle(flattened, out.metadata->Out()));
    }
    if (out.exif && root.Data(kExifAtom)) {
        std::array<uint8_t, 1> flag;
        TRY(root.CopyData(kExifAtom, flag));
        *out.exif = flag[0];
    }
    if (out.thumbnailInfo && out.thumbnail && root.Data(kThumbnailInfoAtom) && root.Data(kThumbnailAtom)) {
        TRY(ReadThumbnail(root, *out.thumbnailInfo, *out.thumbnail));
    }
    if (out.jpegThumbnail && out.jpegThumbnailVersion && root.Data(kJPEGThumbnailVersionAtom) &&
        root.Data(kJPEGThumbnailAtom)) {
        TRY(ReadJPEGThumbnail(root, *out.jpegThumbnailVersion, *out.jpegThumbnail));
    }
    return kOk;
}

// Any item other than 2 means no compression, 0 included.
uint32_t TIFFCompressionFromMenuItem(int item) {
    return item == kPackBitsItem ? kPackBitsCompression : kNoCompression;
}

// Unknown compression values fall back to item 1, so the menu has a valid choice.
int TIFFMenuItemFromCompression(uint32_t compression) {
    return compression == kPackBitsCompression ? kPackBitsItem : 1;
}

}  // namespace zv::tiff
