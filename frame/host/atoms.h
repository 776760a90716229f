// Atom containers: trees of typed byte strings, kept flattened in a handle.
#pragma once

#include "frame/host/memory.h"

namespace zv {

// Any handle may be offered as a container; the services trust nothing in it.
using AtomContainer = Handle;

// A place in a container. It stays good while the atom's own subtree changes, but not across other changes.
enum class Atom : uint32_t {};
inline constexpr Atom kRootAtom{};  // as a parent
inline constexpr Atom kNoAtom{};    // as the answer of a search

// Every flattened container has this type, big-endian, at this offset.
inline constexpr FourCC kRootAtomType = "kvtr"_cc;
inline constexpr size_t kRootAtomTypeOffset = 16;

Result HostAtomNewContainer(AtomContainer* out);
void HostAtomDisposeContainer(AtomContainer container);
// kBadContainer unless the whole tree is well formed.
Result HostAtomCheckContainer(AtomContainer container);

Atom HostAtomFindChildById(AtomContainer container, Atom parent, FourCC type, uint32_t id);
// `index` counts the children of that type from 1.
Atom HostAtomFindChildByIndex(AtomContainer container, Atom parent, FourCC type, uint32_t index,
                              uint32_t* id = nullptr);

// Appends a child. One without data can take children of its own. `out` may be null.
Result HostAtomInsertChild(AtomContainer container, Atom parent, FourCC type, uint32_t id, Bytes data,
                           Atom* out);
Result HostAtomSetData(AtomContainer container, Atom atom, Bytes data);
Result HostAtomRemove(AtomContainer container, Atom atom);

// The atom's data in place, until the container next changes.
Result HostAtomGetData(AtomContainer container, Atom atom, Bytes* out);
// kAtomSizeMismatch unless the data has exactly the destination's size.
Result HostAtomCopyData(AtomContainer container, Atom atom, MutableBytes destination);

}  // namespace zv
