// The metadata that an exporter is given to write, and the 'meta' atom that carries it in settings.
#pragma once

#include "frame/settings.h"

namespace zv {

inline constexpr FourCC kMetadataAtom = "meta"_cc;

struct MetadataSetting {
    OwnedUserData metadata;
};

// Keeps a copy of the list, or none for a null one.
Result SetExportMetadataList(MetadataSetting& self, UserData list);
// Adds every item of the held list to the caller's.
Result GetExportMetadataList(MetadataSetting& self, UserData list);

// The list in its flattened form.
Result FlattenMetadata(UserData list, OwnedHandle& out);
// Writes the flattened list as 'meta', when there is one.
Result WriteMetadataAtom(const AtomNode& node, UserData list);
// The list that a 'meta' atom holds; none when it cannot be made.
OwnedUserData MetadataFromAtom(Bytes data);

}  // namespace zv
