// Settings containers: atoms with the id 1 and big-endian values, and the tree that the exporters share.
#pragma once

#include <optional>

#include "frame/host/atoms.h"
#include "frame/host/compression_dialog.h"
#include "frame/host/image_desc.h"
#include "frame/owners.h"

namespace zv {

// The root or an atom of a container, for reading and writing its children. One that was not found has none.
class AtomNode {
public:
    AtomNode() = default;
    explicit AtomNode(AtomContainer container) : container_(container) {}

    explicit operator bool() const { return container_ != nullptr; }

    AtomNode Child(FourCC type) const;
    Result FindOrAddChild(FourCC type, AtomNode* out) const;

    // A child's data, until the container next changes.
    std::optional<Bytes> Data(FourCC type) const;
    // The value of a child that has exactly that size.
    std::optional<uint8_t> U8(FourCC type) const;
    std::optional<uint32_t> U32(FourCC type) const;
    // kBadParameter when the child is missing, kAtomSizeMismatch when it has another size.
    Result CopyData(FourCC type, MutableBytes destination) const;

    // These add the child where it is missing.
    Result SetData(FourCC type, Bytes data) const;
    Result SetU8(FourCC type, uint8_t value) const;
    Result SetU32(FourCC type, uint32_t value) const;

    Result Remove(FourCC type) const;

private:
    AtomNode(AtomContainer container, Atom atom) : container_(container), atom_(atom) {}

    Atom Find(FourCC type) const;

    AtomContainer container_ = nullptr;
    Atom atom_ = kRootAtom;
};

inline constexpr FourCC kVideoAtom = "vide"_cc;  // at the root; holds the others
inline constexpr FourCC kSpatialAtom = "sptl"_cc;
inline constexpr FourCC kResolutionAtom = "reso"_cc;
inline constexpr FourCC kTargetSizeAtom = "dasz"_cc;
inline constexpr FourCC kCodecOptionsAtom = "copa"_cc;  // a whole container, for the codec's LoadSettings

// The 'vide' atom, which may be missing. Fails for a null or malformed container.
Result FindVideoSettings(AtomContainer settings, AtomNode* video);
// A new container with an empty 'vide' atom.
Result NewVideoSettings(OwnedContainer& settings, AtomNode* video);

// The readers fail as AtomNode::CopyData does, and then leave `*out` alone.
Result ReadSpatialSettings(const AtomNode& video, SpatialSettings* out);
Result WriteSpatialSettings(const AtomNode& video, const SpatialSettings& spatial);
Result ReadResolutionSettings(const AtomNode& video, std::optional<Resolution>* out);
// No resolution removes the atom.
Result WriteResolutionSettings(const AtomNode& video, const std::optional<Resolution>& resolution);

Result WriteCodecOptions(AtomContainer settings, AtomContainer options);

// The root of a codec's settings. An empty handle gives a node without children; one too short to hold the
// root's type, or with another type there, gives kBadParameter.
Result OpenCodecSettings(Handle settings, AtomNode* root);

}  // namespace zv
