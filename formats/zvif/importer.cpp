// ImportZarveniteImage finds the atoms of a zvif file and answers the base importer's questions from them;
// the base decompresses with the codec that the stored description names. Nothing stored is trusted: the
// description is checked, with its extensions and colour table, before anything uses it, and a reference
// to data elsewhere is handed out only when it names a file.
#include "formats/zvif/atoms.h"
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "frame/importer_support.h"

namespace zv::zvif {
namespace {

constexpr ResourceId kMIMEList = -19091;
constexpr uint32_t kReferenceTypeSize = 4;

struct ImportZarveniteImage : ImporterStorage {
    uint8_t storedFlag = 0;
};

Result ReadPayload(const ImportZarveniteImage& self, const AtomPlace& place, Handle* out) {
    return ReadDataToHandle(self, place.offset, place.size, out);
}

Result ImportZarveniteImageGetImageDesc(ImportZarveniteImage& self, ImageDescHandle& out) {
    out = nullptr;
    AtomPlace place;
    TRY(ZvifFindAtom(self, kDescriptionAtom, &place));
    if (place.size < sizeof(ImageDesc)) return kBadImageDesc;
    OwnedHandle block;
    TRY(ReadPayload(self, place, block.Out()));
    const uint32_t ownSize = LoadBig<uint32_t>(block->data);
    if (ownSize < sizeof(ImageDesc) || ownSize > place.size) return kBadImageDesc;
    TRY(HostUtilDescFromBigEndian(ImageDescHandle(block.Get())));
    out = ImageDescHandle(block.Release());
    return kOk;
}

Result ImportZarveniteImageGetDataOffsetAndSize(ImportZarveniteImage& self, uint32_t* offset,
                                                uint32_t* size) {
    AtomPlace place;
    TRY(ZvifFindAtom(self, kDataAtom, &place));
    StoreIfWanted(offset, place.offset);
    StoreIfWanted(size, place.size);
    return kOk;
}

// A reference that comes out of a file may name a file, and nothing else: a handle reference would be an
// address in memory.
Result ImportZarveniteImageGetImageDataRef(ImportZarveniteImage& self, Handle& reference, FourCC& type) {
    reference = nullptr;
    AtomPlace place;
    TRY(ZvifFindAtom(self, kDataReferenceAtom, &place));
    if (place.size < kReferenceTypeSize) return kBadImageData;
    std::array<uint8_t, kReferenceTypeSize> stored;
    TRY(CallImporterReadData(self, place.offset, stored));
    type = LoadBig<uint32_t>(stored.data());
    if (type != kAliasRef) return kNoDataHandler;
    OwnedHandle made;
    TRY(ReadPayload(self, {place.offset + kReferenceTypeSize, place.size - kReferenceTypeSize}, made.Out()));
    reference = made.Release();
    return kOk;
}

bool IsAbsent(Result result) {
    return result == kEndOfData || result == kBadImageData;
}

Result ImportZarveniteImageValidate(ImportZarveniteImage& self, bool& valid) {
    valid = false;
    AtomPlace place;
    Result found = ZvifFindAtom(self, kDescriptionAtom, &place);
    if (found == kOk) found = ZvifFindAtom(self, kDataAtom, &place);
    if (found != kOk) found = ZvifFindAtom(self, kDataReferenceAtom, &place);
    if (IsAbsent(found)) return kOk;
    TRY(found);
    valid = true;
    return kOk;
}

Result ImportZarveniteImageGetMetadata(ImportZarveniteImage& self, UserData list) {
    if (!list) return kBadParameter;
    AtomPlace place;
    const Result found = ZvifFindAtom(self, kMetadataAtom, &place);
    if (found == kEndOfData) return kOk;
    TRY(found);
    OwnedHandle flattened;
    TRY(ReadPayload(self, place, flattened.Out()));
    OwnedUserData stored;
    TRY(HostUserDataFromHandle(flattened, stored.Out()));
    for (FourCC type = HostUserDataNextType(stored, 0); type != 0;
         type = HostUserDataNextType(stored, type)) {
        for (uint32_t index = 1; index <= HostUserDataCountType(stored, type); ++index) {
            Bytes item;
            TRY(HostUserDataGet(stored, type, index, &item));
            TRY(HostMemSetBlockBytes(flattened, item));
            TRY(HostUserDataAdd(list, ContentsOf(flattened), type));
        }
    }
    return kOk;
}

Result ImportZarveniteImageGetColorProfile(ImportZarveniteImage& self, Handle& out) {
    out = nullptr;
    AtomPlace place;
    const Result found = ZvifFindAtom(self, kProfileAtom, &place);
    if (found == kEndOfData) return kOk;
    TRY(found);
    return ReadPayload(self, place, &out);
}

// clang-format off
using Table = FormatTable<ImportZarveniteImage, 0x3000E,
    On<importer::GetImageDesc, ImportZarveniteImageGetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportZarveniteImageGetDataOffsetAndSize>,
    On<importer::GetImageDataRef, ImportZarveniteImageGetImageDataRef>,
    On<importer::Validate, ImportZarveniteImageValidate>,
    On<importer::GetMetadata, ImportZarveniteImageGetMetadata>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<importer::GetColorProfile, ImportZarveniteImageGetColorProfile>,
    On<importer::SetStoredFlagByte, SetStorageField<&ImportZarveniteImage::storedFlag>>,
    On<importer::GetStoredFlagByte, GetStorageField<&ImportZarveniteImage::storedFlag>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportZarveniteImage, Table)

}  // namespace zv::zvif
