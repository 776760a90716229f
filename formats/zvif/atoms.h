// The zvif file: atoms from the start to the end, each a big-endian u32 size that counts its 8 header bytes,
// a type and the payload. A reader takes the first atom of a type.
#pragma once

#include "frame/storage.h"

namespace zv::zvif {

inline constexpr FourCC kDescriptionAtom = "idsc"_cc;
inline constexpr FourCC kDataAtom = "idat"_cc;
inline constexpr FourCC kProfileAtom = "iicc"_cc;
inline constexpr FourCC kMetadataAtom = "meta"_cc;
inline constexpr FourCC kDataReferenceAtom = "mdra"_cc;

inline constexpr uint32_t kAtomHeaderSize = 8;

struct AtomPlace {
    uint32_t offset = 0;  // of the payload
    uint32_t size = 0;
};

// kEndOfData, from the read past the end, when the file has no such atom; kBadImageData for an atom smaller
// than its header, or one that passes the end of what 32 bits can count.
Result ZvifFindAtom(const TargetedStorage& self, FourCC type, AtomPlace* out);

}  // namespace zv::zvif
