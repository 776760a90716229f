/*
 * Moves three coding options between caller variables and atoms under a settings node, and turns a
 * text preference of the host into a number.
 */
#include "jpeg2000/options.h"

#include <algorithm>

#include "frame/bytes/endian.h"
#include "frame/host/system.h"
#include "frame/host/text.h"
#include "frame/owners.h"

namespace zv::jp2 {
namespace {

constexpr FourCC kPreferenceAtom = "pref"_cc;
constexpr size_t kLongestText = 127;

// The value is assigned only after the copy has succeeded, so a missing or ill-sized atom leaves
// the caller's default in place.
Result ReadOption(const AtomNode& node, FourCC type, uint32_t& value) {
    if (!node.Child(type)) return kOk;
    std::array<uint8_t, 4> data;
    TRY(node.CopyData(type, data));
    value = LoadBig<uint32_t>(data.data());
    return kOk;
}

}  // namespace

// The first failure ends the reading, and options read before it keep their new values.
Result ReadCodingOptions(const AtomNode& node, uint32_t& progression, uint32_t& compressionMode,
                         uint32_t& targetSize) {
    TRY(ReadOption(node, kProgressionAtom, progression));
    TRY(ReadOption(node, kCompressionAtom, compressionMode));
    return ReadOption(node, kTargetSizeSettingAtom, targetSize);
}

Result WriteCodingOptions(const AtomNode& node, uint32_t progression, uint32_t compressionMode,
                          uint32_t targetSize) {
    TRY(node.SetU32(kProgressionAtom, progression));
    TRY(node.SetU32(kCompressionAtom, compressionMode));
    return node.SetU32(kTargetSizeSettingAtom, targetSize);
}

int32_t ReadPreferenceNumber(std::string_view name) {
    OwnedContainer preference;
    if (HostMovieGetPreference(name, preference.Out()) != kOk) return 0;
    Bytes data;
    if (HostAtomGetData(preference, HostAtomFindChildById(preference, kRootAtom, kPreferenceAtom, 1),
                        &data) != kOk)
        return 0;
    // Parses at most the first 127 bytes: 200 bytes of text are cut to 127, while 3 bytes are
    // taken whole.
    return HostStrToNumber(TextOf(data.first(std::min(data.size(), kLongestText))));
}

}  // namespace zv::jp2
