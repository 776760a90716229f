// The settings that the JP2 exporter hands the compressor, and the host preferences that the codecs read.
#pragma once

#include <string_view>

#include "frame/host/types.h"

namespace zv::jp2 {

inline constexpr FourCC kProgressionAtom = "jp2p"_cc;
inline constexpr FourCC kCompressionAtom = "jp2c"_cc;
inline constexpr FourCC kTargetSizeSettingAtom = "jp2s"_cc;

// compressionMode.
inline constexpr uint32_t kReversible = 0;
inline constexpr uint32_t kIrreversible = 1;

// The number that a host preference holds as text; 0 when it is unset.
int32_t ReadPreferenceNumber(std::string_view name);

}  // namespace zv::jp2
