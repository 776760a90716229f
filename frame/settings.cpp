/*
 * Reads and writes the atom tree in which settings are kept. A node pairs a container with one of
 * its atoms and owns neither, so it must not outlive the container. Its lookups go through a
 * single search by type and fixed id, and the typed getters and setters are built on the raw copy
 * and set operations. The functions for whole records use these on the node for video settings,
 * which callers find or create first.
 */
#include "frame/settings.h"

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"

namespace zv {
namespace {

constexpr uint32_t kAtomId = 1;
// The codec type and the codec take 4 bytes each, the depth 2 and the quality 4.
constexpr size_t kSpatialSize = 14;
constexpr size_t kResolutionSize = 8;

}  // namespace

Atom AtomNode::Find(FourCC type) const {
    return HostAtomFindChildById(container_, atom_, type, kAtomId);
}

// A missing child gives a node that tests false, so callers can tell it from an empty atom.
AtomNode AtomNode::Child(FourCC type) const {
    const Atom child = Find(type);
    return child != kNoAtom ? AtomNode(container_, child) : AtomNode();
}

Result AtomNode::FindOrAddChild(FourCC type, AtomNode* out) const {
    Atom child = Find(type);
    // A new atom starts without data. If adding it fails, `*out` is left as it was.
    if (child == kNoAtom) TRY(HostAtomInsertChild(container_, atom_, type, kAtomId, {}, &child));
    *out = {container_, child};
    return kOk;
}

std::optional<Bytes> AtomNode::Data(FourCC type) const {
    const Atom child = Find(type);
    Bytes data;
    // A failed read looks the same to the caller as a missing child.
    if (child == kNoAtom || HostAtomGetData(container_, child, &data) != kOk) return {};
    return data;
}

std::optional<uint8_t> AtomNode::U8(FourCC type) const {
    std::array<uint8_t, 1> data;
    // The array's length is the size asked for, so a child of another size gives no value instead
    // of a cut or padded one.
    if (CopyData(type, data) != kOk) return {};
    return data[0];
}

std::optional<uint32_t> AtomNode::U32(FourCC type) const {
    std::array<uint8_t, 4> data;
    if (CopyData(type, data) != kOk) return {};
    return LoadBig<uint32_t>(data.data());
}

Result AtomNode::CopyData(FourCC type, MutableBytes destination) const {
    const Atom child = Find(type);
    return child != kNoAtom ? HostAtomCopyData(container_, child, destination) : kBadParameter;
}

Result AtomNode::SetData(FourCC type, Bytes data) const {
    const Atom child = Find(type);
    // Replacing the data of an existing child keeps to one atom of each type and id, the one that
    // Find looks for.
    if (child != kNoAtom) return HostAtomSetData(container_, child, data);
    return HostAtomInsertChild(container_, atom_, type, kAtomId, data, nullptr);
}

Result AtomNode::SetU8(FourCC type, uint8_t value) const {
    return SetData(type, {&value, 1});
}

Result AtomNode::SetU32(FourCC type, uint32_t value) const {
    return SetData(type, FieldWriter<4>().U32(value));
}

Result AtomNode::Remove(FourCC type) const {
    const Atom child = Find(type);
    // Removing what is not there succeeds, so a setting can be cleared without looking for it
    // first.
    return child != kNoAtom ? HostAtomRemove(container_, child) : kOk;
}

Result FindVideoSettings(AtomContainer settings, AtomNode* video) {
    if (!settings) return kBadParameter;
    TRY(HostAtomCheckContainer(settings));
    *video = AtomNode(settings).Child(kVideoAtom);
    return kOk;
}

Result NewVideoSettings(OwnedContainer& settings, AtomNode* video) {
    // Out() disposes of the container that `settings` held, so nodes made from that one are no
    // longer usable. If the next step fails, the new container stays with its owner.
    TRY(HostAtomNewContainer(settings.Out()));
    return AtomNode(settings).FindOrAddChild(kVideoAtom, video);
}

// The codec's id means something only to this process, and so keeps the machine's byte order.
Result ReadSpatialSettings(const AtomNode& video, SpatialSettings* out) {
    std::array<uint8_t, kSpatialSize> data;
    TRY(video.CopyData(kSpatialAtom, data));
    // Braced initialisers run from left to right, so the reads below follow the stored order,
    // which must match WriteSpatialSettings.
    ByteReader fields(data);
    *out = {.codecType = fields.U32(),
            .codec = Component{fields.Read<uint32_t>(std::endian::native)},
            .depth = fields.I16(),
            .spatialQuality = fields.U32()};
    return kOk;
}

Result WriteSpatialSettings(const AtomNode& video, const SpatialSettings& spatial) {
    return video.SetData(kSpatialAtom, FieldWriter<kSpatialSize>()
                                           .U32(spatial.codecType)
                                           .Write(static_cast<uint32_t>(spatial.codec), std::endian::native)
                                           .U16(spatial.depth)
                                           .U32(spatial.spatialQuality));
}

Result ReadResolutionSettings(const AtomNode& video, std::optional<Resolution>* out) {
    std::array<uint8_t, kResolutionSize> data;
    // A missing atom is an error here, not an empty optional: a caller that accepts having no
    // resolution must handle kBadParameter itself.
    TRY(video.CopyData(kResolutionAtom, data));
    ByteReader fields(data);
    *out = Resolution{fields.I32(), fields.I32()};
    return kOk;
}

Result WriteResolutionSettings(const AtomNode& video, const std::optional<Resolution>& resolution) {
    if (!resolution) return video.Remove(kResolutionAtom);
    return video.SetData(
        kResolutionAtom,
        FieldWriter<kResolutionSize>().U32(resolution->horizontal).U32(resolution->vertical));
}

Result WriteCodecOptions(AtomContainer settings, AtomContainer options) {
    AtomNode video;
    TRY(AtomNode(settings).FindOrAddChild(kVideoAtom, &video));
    // The options container is stored as the plain bytes of one atom; its own atoms do not become
    // children of this tree.
    return video.SetData(kCodecOptionsAtom, ContentsOf(options));
}

Result OpenCodecSettings(Handle settings, AtomNode* root) {
    *root = {};
    if (HostMemBlockSize(settings) == 0) return kOk;
    ByteReader header(ContentsOf(settings));
    // The root's type is compared before the host is asked to check the whole container. `*root`
    // gets the container only when both tests pass.
    header.Skip(kRootAtomTypeOffset);
    if (header.U32() != kRootAtomType) return kBadParameter;
    TRY(HostAtomCheckContainer(settings));
    *root = AtomNode(settings);
    return kOk;
}

}  // namespace zv
