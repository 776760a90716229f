// Operations that components of several families have in common.
#pragma once

#include "frame/host/atoms.h"
#include "frame/storage.h"

namespace zv {

template <class Member>
struct MemberTraits;

template <class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

// The getter and the setter of a field: On<exporter::GetPixelDepth, GetStorageField<&ExportPNG::depth>>.
template <auto field, class Traits = MemberTraits<decltype(field)>>
Result GetStorageField(typename Traits::Class& self, typename Traits::Value& out) {
    out = self.*field;
    return kOk;
}

template <auto field, class Traits = MemberTraits<decltype(field)>>
Result SetStorageField(typename Traits::Class& self, typename Traits::Value value) {
    self.*field = value;
    return kOk;
}

// A default extension, a data type and the like.
template <FourCC code>
Result AnswerCode(ComponentStorageHeader&, FourCC& out) {
    out = code;
    return kOk;
}

template <ResourceId id>
Result AnswerMIMETypes(ComponentStorageHeader& self, AtomContainer& out) {
    return HostCompGetResource(self.instance, "mime"_cc, id, &out);
}

// Replaces `kept` by a copy of `given`, or by nothing when that is null or cannot be copied.
inline Result KeepCopy(OwnedHandle& kept, Handle given) {
    kept.Reset();
    return given ? HostMemDuplicateBlock(given, kept.Out()) : kOk;
}

// Hands out a copy of `kept`, or null.
inline Result HandOutCopy(Handle kept, Handle& out) {
    out = nullptr;
    return kept ? HostMemDuplicateBlock(kept, &out) : kOk;
}

}  // namespace zv
