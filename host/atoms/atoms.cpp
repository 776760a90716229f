// A flattened container is 12 reserved bytes and the root atom. An atom is a header of four big-endian words
// (its whole size, its type, its id, and 1 if it holds children or 0 if data) and then what it holds.
// An Atom is the offset of that header.
#include "frame/host/atoms.h"

#include <optional>
#include <vector>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/owners.h"

namespace zv {
namespace {

constexpr size_t kRootOffset = 12;
constexpr size_t kHeaderSize = 16;
constexpr size_t kKindOffset = 12;
constexpr int kMaxNesting = 32;

// A decoded copy of a header, not a reference to it. Changing the container does not update it, so
// code that splices must allow for the old sizes.
struct AtomView {
    size_t offset;
    size_t size;
    FourCC type;
    uint32_t id;
    bool isParent;

    size_t Contents() const { return offset + kHeaderSize; }
    size_t End() const { return offset + size; }
};

// The atom at `offset`, if it is well formed and ends by `limit`.
std::optional<AtomView> ViewAt(AtomContainer container, size_t offset, size_t limit) {
    // `limit` is the end of the enclosing atom and must not exceed the block. At the end of the
    // last sibling no header is left to read, so the reader overruns and the result is empty; that
    // is how walks over children stop.
    ByteReader reader(ContentsOf(container).first(limit));
    reader.SeekTo(offset);
    const AtomView atom{offset, reader.U32(), reader.U32(), reader.U32(), reader.U32() != 0};
    // A size below that of a header is refused, so a walk from End() to End() always moves
    // forward.
    if (reader.Overran() || atom.size < kHeaderSize || atom.End() > limit) return {};
    return atom;
}

std::optional<AtomView> View(AtomContainer container, Atom atom) {
    // Looks only at the header found at this offset, without checking that the offset is reached
    // from the root. The calls that edit go through FindPath, which does check.
    const size_t offset = atom == kRootAtom ? kRootOffset : static_cast<size_t>(atom);
    return ViewAt(container, offset, HostMemBlockSize(container));
}

// The first child that `isWanted`.
template <class Predicate>
std::optional<AtomView> FindChild(AtomContainer container, std::optional<AtomView> parent,
                                  Predicate isWanted) {
    if (!parent || !parent->isParent) return {};
    auto child = ViewAt(container, parent->Contents(), parent->End());
    while (child && !isWanted(*child)) child = ViewAt(container, child->End(), parent->End());
    return child;
}

bool IsWellFormed(AtomContainer container, const AtomView& atom, int nesting) {
    if (!atom.isParent) return true;
    // Bounds the recursion. The root has nesting 0, and a parent at 33 is refused while a data
    // atom there is not.
    if (nesting > kMaxNesting) return false;
    // Children must fill their parent exactly. ViewAt keeps each within the end, so the offset
    // cannot step over it, and a remainder too short for a header fails. A parent without children
    // is well formed.
    for (size_t offset = atom.Contents(); offset != atom.End();) {
        const auto child = ViewAt(container, offset, atom.End());
        if (!child || !IsWellFormed(container, *child, nesting + 1)) return false;
        offset = child->End();
    }
    return true;
}

// The atoms from the root down to `atom`.
Result FindPath(AtomContainer container, Atom atom, std::vector<AtomView>* path) {
    // Checks the whole container first, so the walk below can rely on its sizes.
    TRY(HostAtomCheckContainer(container));
    const size_t offset = atom == kRootAtom ? kRootOffset : static_cast<size_t>(atom);
    auto step = View(container, kRootAtom);
    while (step) {
        path->push_back(*step);
        if (step->offset == offset) return kOk;
        // Siblings lie in order, so the first one ending beyond the offset is the only one that
        // can hold it. With children at 28 to 48 and 48 to 80, offset 48 selects the second. An
        // offset inside a header or data matches no step and ends in kBadParameter.
        step = FindChild(container, step, [&](const AtomView& child) { return offset < child.End(); });
    }
    return kBadParameter;
}

// Replaces bytes inside all the atoms of `path`, and corrects their sizes.
Result Splice(AtomContainer container, std::span<const AtomView> path, size_t offset, size_t count,
              Bytes bytes) {
    // Every atom of the path must enclose the replaced range. Their headers then lie before it and
    // do not move, so the old offsets still serve; the data pointer is read anew after the
    // replacement. Inserting 20 bytes into an empty root turns its size from 16 into 36.
    TRY(HostMemReplaceBytes(container, offset, count, bytes));
    for (const AtomView& atom : path) {
        StoreBig<uint32_t>(container->data + atom.offset, atom.size - count + bytes.size());
    }
    return kOk;
}

void SetKind(AtomContainer container, const AtomView& atom, bool isParent) {
    StoreBig<uint32_t>(container->data + atom.offset + kKindOffset, isParent);
}

Atom ToAtom(const std::optional<AtomView>& view) {
    return view ? static_cast<Atom>(view->offset) : kNoAtom;
}

}  // namespace

Result HostAtomNewContainer(AtomContainer* out) {
    // A new container is 28 bytes: the reserved ones and a root that is already marked as a
    // parent.
    FieldWriter<kRootOffset + kHeaderSize> empty;
    return HostMemBlockFromBytes(empty.Zeros(kRootOffset).U32(kHeaderSize).U32(kRootAtomType).U32(1).U32(1),
                                 out);
}

void HostAtomDisposeContainer(AtomContainer container) {
    HostMemDisposeBlock(container);
}

Result HostAtomCheckContainer(AtomContainer container) {
    const auto root = View(container, kRootAtom);
    const bool isSound =
        root && root->type == kRootAtomType && root->isParent && IsWellFormed(container, *root, 0);
    return isSound ? kOk : kBadContainer;
}

Atom HostAtomFindChildById(AtomContainer container, Atom parent, FourCC type, uint32_t id) {
    return ToAtom(FindChild(container, View(container, parent),
                            [&](const AtomView& child) { return child.type == type && child.id == id; }));
}

Atom HostAtomFindChildByIndex(AtomContainer container, Atom parent, FourCC type, uint32_t index,
                              uint32_t* id) {
    // The index counts from 1 and goes down only on children of the right type. Index 0 wraps
    // around and finds nothing. `id` is left alone when there is no match.
    const auto found = FindChild(container, View(container, parent),
                                 [&](const AtomView& child) { return child.type == type && --index == 0; });
    if (found) StoreIfWanted(id, found->id);
    return ToAtom(found);
}

// Appends after the last child. Whatever followed the holder moves back by the size of the new
// atom, so Atoms obtained earlier for that part no longer point at their headers.
Result HostAtomInsertChild(AtomContainer container, Atom parent, FourCC type, uint32_t id, Bytes data,
                           Atom* out) {
    std::vector<AtomView> path;
    TRY(FindPath(container, parent, &path));
    const AtomView& holder = path.back();
    // An atom with data cannot take children, but an empty data atom can and becomes a parent
    // below.
    if (!holder.isParent && holder.size != kHeaderSize) return kBadParameter;
    // Keeps the tree within the depth that IsWellFormed accepts: a path of 32 atoms has its holder
    // at nesting 31 and the new child at 32.
    if (std::ssize(path) > kMaxNesting) return kBadParameter;

    OwnedHandle child;  // also keeps `data` safe, should it lie in the container
    TRY(HostMemBlockFromBytes(
        FieldWriter<kHeaderSize>().U32(kHeaderSize + data.size()).U32(type).U32(id).U32(0), child.Out()));
    TRY(HostMemAppendBytes(child, data));
    TRY(Splice(container, path, holder.End(), 0, ContentsOf(child)));
    SetKind(container, holder, true);
    StoreIfWanted(out, static_cast<Atom>(holder.End()));
    return kOk;
}

Result HostAtomSetData(AtomContainer container, Atom atom, Bytes data) {
    std::vector<AtomView> path;
    TRY(FindPath(container, atom, &path));
    // A path of one atom is the root, which has to stay a parent for the container to be valid.
    if (path.size() == 1) return kBadParameter;
    // Replaces everything after the header, so a parent loses its children and becomes a data
    // atom.
    TRY(Splice(container, path, path.back().Contents(), path.back().size - kHeaderSize, data));
    SetKind(container, path.back(), false);
    return kOk;
}

Result HostAtomRemove(AtomContainer container, Atom atom) {
    std::vector<AtomView> path;
    TRY(FindPath(container, atom, &path));
    if (path.size() == 1) return kBadParameter;
    // The atom itself is left out of the path, since its header goes too and only its ancestors
    // need new sizes.
    return Splice(container, std::span(path).first(path.size() - 1), path.back().offset, path.back().size,
                  {});
}

// Answers a view into the container, not a copy, so it must not be used after the container is
// changed or disposed of. A parent has no data and gives kBadContainer.
Result HostAtomGetData(AtomContainer container, Atom atom, Bytes* out) {
    const auto view = View(container, atom);
    if (!view || view->isParent) return kBadContainer;
    *out = ContentsOf(container).subspan(view->Contents(), view->size - kHeaderSize);
    return kOk;
}

Result HostAtomCopyData(AtomContainer container, Atom atom, MutableBytes destination) {
    Bytes data;
    TRY(HostAtomGetData(container, atom, &data));
    // The sizes must be equal, not merely sufficient; on a mismatch nothing is written.
    if (data.size() != destination.size()) return kAtomSizeMismatch;
    std::ranges::copy(data, destination.begin());
    return kOk;
}

}  // namespace zv
