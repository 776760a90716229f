// The field types of TIFF 6.0 (section 2), for reading and writing directories.
#pragma once

#include <cstdint>

namespace zv::tiff {

enum TIFFFieldType : uint16_t {
    kByte = 1,
    kASCII = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
};

}  // namespace zv::tiff
