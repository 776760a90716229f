/*
 * Copies metadata lists between a caller, an exporter's setting and a settings atom. The flattened
 * form is the common route: setting a list flattens and rebuilds it, so the held copy does not
 * depend on the caller's list.
 */
#include "frame/metadata_setting.h"

namespace zv {

Result FlattenMetadata(UserData list, OwnedHandle& out) {
    TRY(HostMemNewBlock(0, out.Out()));
    return HostUserDataToHandle(list, out);
}

Result SetExportMetadataList(MetadataSetting& self, UserData list) {
    // The old list goes first, so a null argument clears the setting and a failure below does not
    // bring the old list back.
    self.metadata.Reset();
    if (!list) return kOk;
    OwnedHandle flattened;
    TRY(FlattenMetadata(list, flattened));
    return HostUserDataFromHandle(flattened, self.metadata.Out());
}

Result GetExportMetadataList(MetadataSetting& self, UserData list) {
    if (!list) return kBadParameter;
    for (FourCC type = HostUserDataNextType(self.metadata, 0); type != 0;
         type = HostUserDataNextType(self.metadata, type)) {
        for (uint32_t index = 1; index <= HostUserDataCountType(self.metadata, type); ++index) {
            Bytes item;
            TRY(HostUserDataGet(self.metadata, type, index, &item));
            // A failure here leaves the items already added in the caller's list.
            TRY(HostUserDataAdd(list, item, type));
        }
    }
    return kOk;
}

Result WriteMetadataAtom(const AtomNode& node, UserData list) {
    if (!list) return kOk;
    OwnedHandle flattened;
    TRY(FlattenMetadata(list, flattened));
    return node.SetData(kMetadataAtom, ContentsOf(flattened));
}

OwnedUserData MetadataFromAtom(Bytes data) {
    OwnedHandle flattened;
    OwnedUserData list;
    // Either failure ends in an empty owner, so the caller learns that there is no list but not
    // why.
    if (HostMemBlockFromBytes(data, flattened.Out()) == kOk)
        Ignore(HostUserDataFromHandle(flattened, list.Out()));
    return list;
}

}  // namespace zv
