// The settings that the JP2 exporter hands the compressor, and the host preferences that the codecs read.
#pragma once

#include <string_view>

#include "frame/settings.h"

namespace zv::jp2 {

inline constexpr FourCC kProgressionAtom = "jp2p"_cc;
inline constexpr FourCC kCompressionAtom = "jp2c"_cc;
inline constexpr FourCC kTargetSizeSettingAtom = "jp2s"_cc;

// compressionMode.
inline constexpr uint32_t kReversible = 0;
inline constexpr uint32_t kIrreversible = 1;

// The coding options under `node`, each a big-endian u32. Reading leaves a value alone where its atom is
// missing, and fails where the atom has another size.
Result ReadCodingOptions(const AtomNode& node, uint32_t& progression, uint32_t& compressionMode,
                         uint32_t& targetSize);
Result WriteCodingOptions(const AtomNode& node, uint32_t progression, uint32_t compressionMode,
                          uint32_t targetSize);

// The number that a host preference holds as text; 0 when it is unset.
int32_t ReadPreferenceNumber(std::string_view name);

}  // namespace zv::jp2
