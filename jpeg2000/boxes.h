// The JP2 boxes that the components read and write (ISO/IEC 15444-1, Annex I), and the 'mjp2' data form: an
// image description with the JP2 header box's payload as the extension 'jp2h', and data that begins with the
// 8-byte header of a 'jp2c' box. Data whose description lacks the extension is a bare code-stream.
#pragma once

#include <optional>

#include "frame/host/image_desc.h"

namespace zv::jp2 {

inline constexpr FourCC kCodecType = "mjp2"_cc;
inline constexpr FourCC kHeaderExtension = "jp2h"_cc;

inline constexpr FourCC kHeaderBox = "jp2h"_cc;
inline constexpr FourCC kCodestreamBox = "jp2c"_cc;
inline constexpr FourCC kImageHeaderBox = "ihdr"_cc;
inline constexpr FourCC kChannelsBox = "cdef"_cc;
inline constexpr FourCC kPaletteBox = "pclr"_cc;
inline constexpr FourCC kColourBox = "colr"_cc;

inline constexpr size_t kBoxHeaderSize = 8;

inline constexpr std::array<uint8_t, 12> kSignatureBox{0,   0,   0,    12,   'j',  'P',
                                                       ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
inline constexpr std::array<uint8_t, 20> kFileTypeBox{0,   0,   0, 20, 'f', 't', 'y', 'p', 'j', 'p',
                                                      '2', ' ', 0, 0,  0,   0,   'j', 'p', '2', ' '};
// The signature, the file type and the header box's own header come before its payload.
inline constexpr size_t kFileHeaderSize = kSignatureBox.size() + kFileTypeBox.size() + kBoxHeaderSize;

struct Box {
    FourCC type = 0;
    uint64_t offset = 0;      // of its header
    uint64_t length = 0;      // with its header
    uint32_t headerSize = 8;  // 16 with an extended length

    uint64_t End() const { return offset + length; }
};

// The box whose header starts at `offset` of a span that ends at `end`, whose first bytes are `header`. A
// length of 0 runs to the end. None when the header does not fit, or the length is too small for it, wraps
// or passes the end.
std::optional<Box> ReadBox(Bytes header, uint64_t offset, uint64_t end);

// The contents of the first box of that type among those that fill `boxes`.
std::optional<Bytes> FindSubBox(Bytes boxes, FourCC type);

// The fields of an 'ihdr' box that the components use.
struct ImageHeader {
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t components = 0;
    uint8_t bitsPerComponent = 0;  // minus 1; bit 7 for signed samples
};
std::optional<ImageHeader> ReadImageHeader(Bytes headerPayload);

// The enumerated colour spaces of the colour specification box that the components draw (ISO/IEC 15444-1,
// I.5.3.3, with the CMYK and e-sYCC ones of the wider family).
enum class EnumeratedColour : uint32_t { kCMYK = 12, kSRGB = 16, kGrey = 17, kSYCC = 18, kEYCC = 24 };

// The colour space of the header's colour specification, if it names one: its enumerated space, or for a
// profile the one that the profile's header names.
std::optional<uint32_t> ReadColourSpace(Bytes headerPayload);
// The data colour space that an ICC profile's header names (ICC.1, 7.2.6), as the enumerated space of the
// same channels: CMYK, sRGB for any RGB, grey; none for the others.
std::optional<uint32_t> ProfileColourSpace(Bytes profile);

// Whether the last of the image's components is an opacity although no channel definitions say so: the one
// after the colour of a grey, a three-colour or a CMYK image, as other readers take it. A CMYK image's fourth
// is its black.
bool HasImplicitOpacity(Bytes headerPayload, uint16_t components);

}  // namespace zv::jp2
