// The conversions of a decoded row into destination pixels, which all the byte-oriented decoders share.
// 32-bit pixels are A R G B in memory (C M Y K for inks), 16-bit samples big-endian.
#include <cstring>

#include "frame/bytes/endian.h"
#include "frame/pixel_convert.h"
#include "tiff/decoding.h"

namespace zv::tiff {
namespace {

// Repeats a 4-bit value in both halves of the byte, so 0xA becomes 0xAA and the full 15 reaches
// 255, not 240. The value must be at most 15, or the cast drops its upper bits.
constexpr uint8_t Nibble(unsigned value) {
    return static_cast<uint8_t>(value * 0x11);
}

constexpr uint8_t High(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

void StoreARGB(uint8_t* out, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    out[0] = a;
    out[1] = r;
    out[2] = g;
    out[3] = b;
}

// Runs the list of steps round and round over the input, one sample a step, highest bits first.
// The step index carries over from byte to byte, so a pixel may start in the middle of one. A
// sample itself must not cross a byte boundary, because the shift below would turn negative.
void ConvertSteps(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out) {
    size_t step = 0;
    uint32_t pixel = 0;
    uint32_t written = 0;
    uint8_t* at = out;
    for (size_t byte = 0; written < width; ++byte) {
        const unsigned value = in[byte];
        for (int used = 0; used < 8 && written < width;) {
            const UnpackStep& s = format.steps[step];
            used += static_cast<int>(s.bits);
            // With 4-bit steps and the byte 0xA7, the first pass has used = 4 and gives 0xA, the
            // second has used = 8 and gives 7.
            const uint32_t x = value >> (8 - used) & ((1u << s.bits) - 1);
            pixel = LoadBig<uint32_t>(at);
            // The multiplier both widens the sample and moves it into place: 0x110000 would turn
            // 0xA into 0x00AA0000. The xorValue can then invert it or set constant bits. keepMask
            // saves what earlier steps, or earlier calls for other planes, have put in the same
            // four bytes, which is why the pixel is loaded again each time.
            pixel = (pixel & s.keepMask) | ((x * s.multiplier) ^ s.xorValue);
            StoreBig<uint32_t>(at, pixel);
            // Several steps can fill one pixel; the position moves on after the step that is
            // marked as its last.
            if (s.advance) {
                at += format.planeStride != 0 ? format.planeStride : 4;
                ++written;
            }
            step = step + 1 == format.steps.size() ? 0 : step + 1;
        }
    }
}

// Writes one plane's samples into every planeStride-th byte, starting at planeByte, and leaves the
// bytes between for the other planes. Four-bit samples lie two to a byte with the left pixel in
// the high half: x = 3 reads the low half of byte 1.
void ConvertPlane(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out) {
    const size_t stride = format.planeStride;
    uint8_t* at = out + format.planeByte;
    if (format.path == kPathRGB4 || format.path == kPathRGBA4) {
        for (uint32_t x = 0; x < width; ++x) at[x * stride] = Nibble(in[x / 2] >> (x % 2 ? 0 : 4) & 15);
    } else {
        for (uint32_t x = 0; x < width; ++x) at[x * stride] = in[x];
    }
}

// Reads 16-bit samples in the file's order.
struct Sixteen {
    std::endian order;
    uint16_t operator()(const uint8_t* at) const { return Load<uint16_t>(at, order); }
    // Takes the more significant byte straight from memory, which equals the loaded value shifted
    // right by 8.
    uint8_t High(const uint8_t* at) const { return order == std::endian::big ? at[0] : at[1]; }
};

// Unpacks two 12-bit pixels from each three bytes: AB CD EF holds 0xABC... as 0xABC and 0xDEF once
// the middle byte is split. The two outputs have opposite polarity: 16-bit grey has 0 as black,
// 8-bit grey has 0 as white, so each inverts for the photometric that the other takes as it is.
void ConvertGrey12(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out) {
    const bool isBlackZero = format.photometric == kBlackIsZero;
    const auto put = [&](uint32_t x, unsigned value) {
        if (format.WritesSixteenBits()) {
            const unsigned wide = value << 4 | (value & 15);
            StoreBig<uint16_t>(out + 2 * x, static_cast<uint16_t>(isBlackZero ? wide : 0xFFFF - wide));
        } else {
            out[x] = static_cast<uint8_t>(isBlackZero ? ~(value >> 4) : value >> 4);
        }
    };
    for (uint32_t x = 0; x < width; x += 2) {
        const uint8_t* p = in + 3 * (x / 2);
        put(x, unsigned(p[0]) << 4 | p[1] >> 4);
        // An odd last pixel ends in the middle of p[1]. A row of 3 pixels has 5 bytes, so p[2] of
        // its second group lies beyond the row and must not be read.
        if (x + 1 < width) put(x + 1, unsigned(p[1] & 15) << 8 | p[2]);
    }
}

// Each sample adds the one a pixel before it; the running values stay in registers.
template <size_t Channels>
void AddBytesAcross(uint8_t* row, size_t samples) {
    std::array<uint8_t, Channels> running;
    std::copy_n(row, Channels, running.begin());
    for (size_t i = Channels; i + Channels <= samples; i += Channels) {
        for (size_t c = 0; c < Channels; ++c)
            row[i + c] = running[c] = static_cast<uint8_t>(running[c] + row[i + c]);
    }
}

}  // namespace

// Gives the width of one sample in the file, not in the destination. With steps, the first one
// speaks for all of them, and for kPath1 to kPath8 the path's own number is the width.
uint32_t RowFormat::SampleBits() const {
    if (!steps.empty()) return steps[0].bits;
    switch (path) {
        case kPath1:
        case kPath2:
        case kPath4:
        case kPath8: return path;
        case kPathRGB4:
        case kPathRGBA4: return 4;
        case kPathGrey16:
        case kPathGreyAlpha16:
        case kPathRGB16:
        case kPathRGBA16: return 16;
        case kPathGrey12: return 12;
        default: return 8;
    }
}

// Counts the samples that are drawn; callers add skippedSamples where they need the file's full
// pixel. The order of the tests matters: a planar row carries one sample a pixel whatever its
// path, and a palette with alpha has two although it goes through kPathFour, which otherwise means
// four.
uint32_t RowFormat::SamplesPerPixel() const {
    if (IsPlanar()) return 1;
    if (!steps.empty()) return static_cast<uint32_t>(steps.size());
    if (photometric == kPaletteWithAlpha) return 2;
    switch (path) {
        case kPathRGB4:
        case kPathRGB:
        case kPathRGB16: return 3;
        case kPathRGBA4:
        case kPathFour:
        case kPathRGBA16: return 4;
        case kPathGreyAlpha16: return 2;
        default: return 1;
    }
}

size_t FileRowBytes(const RowFormat& format, uint32_t width) {
    if (format.IsYCbCr()) {
        const uint32_t h = format.options.subsamplingH;
        const uint32_t v = format.options.subsamplingV;
        // A YCbCr "row" is a band of blocks, each with h * v luma bytes and one Cb and one Cr, and
        // covers v rows of pixels. Partial blocks are stored whole: with h = v = 2 and a width of
        // 5, it is 6 * 3 = 18 bytes.
        return size_t(h * v + 2) * ((width + h - 1) / h);
    }
    const uint64_t samples = uint64_t(format.SamplesPerPixel()) + format.skippedSamples;
    // The 64-bit sample count makes the product 64-bit as well. Bits are rounded up to whole
    // bytes, so 3 pixels of 12 bits take (36 + 7) / 8 = 5.
    return (width * samples * format.SampleBits() + 7) / 8;
}

// The result is in bits. It has to agree with what ConvertSamples writes for the same format,
// because DestinationRowBytes sizes the rows by it.
int DestinationPixelSize(const RowFormat& format) {
    if (format.IsPlanar() || !format.steps.empty() || format.IsYCbCr()) return 32;
    const bool wide = format.WritesSixteenBits();
    switch (format.path) {
        case kPath1:
        case kPath2:
        case kPath4:
        case kPath8: return format.path;
        case kPathGrey16:
        case kPathGrey12: return wide ? 16 : 8;
        case kPathRGB16: return wide ? 48 : 32;
        case kPathRGBA16: return wide ? 64 : 32;
        default: return 32;
    }
}

size_t DestinationRowBytes(const RowFormat& format, uint32_t width) {
    // 12-bit grey is sized in whole pairs of pixels, so a width of 5 counts as 6.
    if (format.path == kPathGrey12) width = (width + 1) & ~1u;
    return PackedRowBytes(width, DestinationPixelSize(format));
}

// Every sample of the file's pixels is predicted, those that are not drawn too.
void UndoPredictor(const RowFormat& format, uint32_t width, uint8_t* row) {
    const size_t channels = format.SamplesPerPixel() + format.skippedSamples;
    const uint32_t bits = format.SampleBits();
    const size_t samples = size_t(width) * channels;
    // A width of 0 gives fewer samples than channels and must not reach AddBytesAcross, which
    // reads a first pixel regardless.
    if (bits == 8 && samples >= channels) {
        switch (channels) {
            case 1: return AddBytesAcross<1>(row, samples);
            case 2: return AddBytesAcross<2>(row, samples);
            case 3: return AddBytesAcross<3>(row, samples);
            case 4: return AddBytesAcross<4>(row, samples);
            default:
                for (size_t i = channels; i < samples; ++i)
                    row[i] = static_cast<uint8_t>(row[i] + row[i - channels]);
                return;
        }
    } else if (bits == 16) {
        for (size_t i = channels; i < samples; ++i) {
            // The addition is done on whole values in the file's byte order, so that a carry
            // passes from the low byte to the high one: 0x00FF + 0x0001 gives 0x0100.
            const uint16_t sum = Load<uint16_t>(row + 2 * i, format.order) +
                                 Load<uint16_t>(row + 2 * (i - channels), format.order);
            Store<uint16_t>(row + 2 * i, sum, format.order);
        }
    } else if (bits < 8) {
        for (size_t i = channels; i < samples; ++i) {
            const unsigned sum = GetPackedSample(row, i, bits) + GetPackedSample(row, i - channels, bits);
            SetPackedSample(row, i, bits, sum & ((1u << bits) - 1));
        }
    }
}

// Forwards through the row, so that each sample is read before anything is written over it.
void DropSkippedSamples(const RowFormat& format, uint32_t width, const uint8_t* in, uint8_t* out) {
    if (format.skippedSamples == 0) {
        if (out != in) std::memcpy(out, in, FileRowBytes(format, width));
        return;
    }
    const size_t drawn = format.SamplesPerPixel();
    const size_t all = drawn + format.skippedSamples;
    const uint32_t bits = format.SampleBits();
    // Samples narrower than a byte have to be moved one at a time, as a pixel may begin inside a
    // byte.
    if (bits < 8) {
        for (size_t x = 0; x < width; ++x) {
            for (size_t s = 0; s < drawn; ++s)
                SetPackedSample(out, x * drawn + s, bits, GetPackedSample(in, x * all + s, bits));
        }
        return;
    }
    const size_t kept = drawn * bits / 8;
    const size_t stride = all * bits / 8;
    // In place, a pixel's old and new positions can overlap, which memcpy does not allow. Three
    // 16-bit samples with one skipped have kept = 6 and stride = 8, so pixel 1 moves from bytes
    // 8-13 to 6-11.
    for (size_t x = 0; x < width; ++x) std::memmove(out + x * kept, in + x * stride, kept);
}

void ConvertSamples(const RowFormat& format, uint32_t width, const uint8_t* __restrict in,
                    uint8_t* __restrict out) {
    // Steps are tested before planes because ConvertSteps handles planar output too, through
    // planeStride; ConvertPlane would ignore the steps.
    if (!format.steps.empty()) return ConvertSteps(format, width, in, out);
    if (format.IsPlanar()) return ConvertPlane(format, width, in, out);
    const Sixteen sixteen{format.order};
    const bool wide = format.WritesSixteenBits();
    const bool isWhiteZero = format.photometric == kWhiteIsZero;
    // A 16-bit colour with alpha, straight before it is cut to 8 bits.
    const auto colour = [&](unsigned value, unsigned alpha) {
        return static_cast<uint16_t>(format.straightens ? Unpremultiplied(value, alpha, 0xFFFF) : value);
    };
    switch (format.path) {
        case kPath1:
        case kPath2:
        case kPath4:
        case kPath8: {
            const size_t count = FileRowBytes(format, width);
            // Destinations of up to 8 bits count 0 as white, so black-is-zero data is complemented
            // and the rest, palette indices included, is copied. Whole bytes are flipped, with the
            // unused bits after the last pixel among them.
            if (format.photometric == kBlackIsZero) {
                for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(~in[i]);
            } else {
                std::copy_n(in, count, out);
            }
            return;
        }
        case kPathRGB4:
            for (uint32_t x = 0; x < width; ++x) {
                // Pixels take three nibbles each, so every second one starts in the low half of a
                // byte: pixel 1 starts at nibble 3, the low half of byte 1.
                const size_t nibble = 3 * size_t(x);
                const auto at = [&](size_t n) { return Nibble(in[n / 2] >> (n % 2 ? 0 : 4) & 15); };
                StoreARGB(out + 4 * x, 0xFF, at(nibble), at(nibble + 1), at(nibble + 2));
            }
            return;
        case kPathRGBA4:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 2 * x;
                // Alpha is last in the file and first in the destination: the bytes 12 34 become
                // 44 11 22 33.
                StoreARGB(out + 4 * x, Nibble(p[1] & 15), Nibble(p[0] >> 4), Nibble(p[0] & 15),
                          Nibble(p[1] >> 4));
            }
            return;
        case kPathRGB: return UnpackRGB(in, out, width);
        case kPathFour:
            if (format.photometric == kSeparated) {
                std::copy_n(in, 4 * size_t(width), out);
            } else if (format.photometric == kPaletteWithAlpha) {
                for (uint32_t x = 0; x < width; ++x) {
                    // The alpha is merged by OR, so it comes through unchanged only if the palette
                    // entry's top byte is zero: alpha 0x80 with 0x00112233 gives 80 11 22 33.
                    StoreBig<uint32_t>(out + 4 * x,
                                       uint32_t(in[2 * x + 1]) << 24 | (*format.palette)[in[2 * x]]);
                }
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t* p = in + 4 * x;
                    StoreARGB(out + 4 * x, p[3], p[0], p[1], p[2]);
                }
            }
            return;
        case kPathGrey16:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 2 * x;
                // The polarity differs by depth, as in ConvertGrey12: black-is-zero 0x1234 stays
                // 0x1234 in 16 bits but becomes ~0x12 = 0xED in 8.
                if (wide) {
                    StoreBig<uint16_t>(out + 2 * x, isWhiteZero ? 0xFFFF - sixteen(p) : sixteen(p));
                } else {
                    out[x] = format.photometric == kBlackIsZero ? ~sixteen.High(p) : sixteen.High(p);
                }
            }
            return;
        case kPathGreyAlpha16:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 4 * x;
                const uint16_t alpha = sixteen(p + 2);
                // White-is-zero is inverted before alpha is divided out. Zero means black at both
                // depths here, because the 8-bit form is A R G B with grey in all three colours
                // and not a grey index.
                const uint16_t grey = colour(isWhiteZero ? 0xFFFF - sixteen(p) : sixteen(p), alpha);
                if (wide) {
                    StoreBig<uint16_t>(out + 4 * x, alpha);
                    StoreBig<uint16_t>(out + 4 * x + 2, grey);
                } else {
                    StoreARGB(out + 4 * x, High(alpha), High(grey), High(grey), High(grey));
                }
            }
            return;
        case kPathRGB16:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 6 * x;
                if (wide) {
                    for (int c = 0; c < 3; ++c) StoreBig<uint16_t>(out + 6 * x + 2 * c, sixteen(p + 2 * c));
                } else {
                    StoreARGB(out + 4 * x, 0xFF, sixteen.High(p), sixteen.High(p + 2), sixteen.High(p + 4));
                }
            }
            return;
        case kPathRGBA16:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 8 * x;
                const uint16_t alpha = sixteen(p + 6);
                const std::array<uint16_t, 3> rgb{colour(sixteen(p), alpha), colour(sixteen(p + 2), alpha),
                                                  colour(sixteen(p + 4), alpha)};
                if (wide) {
                    StoreBig<uint16_t>(out + 8 * x, alpha);
                    for (int c = 0; c < 3; ++c) StoreBig<uint16_t>(out + 8 * x + 2 + 2 * c, rgb[c]);
                } else {
                    StoreARGB(out + 4 * x, High(alpha), High(rgb[0]), High(rgb[1]), High(rgb[2]));
                }
            }
            return;
        case kPathGrey12: return ConvertGrey12(format, width, in, out);
    }
}

// Adds to ConvertSamples the removal of premultiplied alpha, done in place on the finished row.
// The two buffers must not overlap, as __restrict promises the compiler.
void ConvertRow(const RowFormat& format, uint32_t width, const uint8_t* __restrict in,
                uint8_t* __restrict out) {
    ConvertSamples(format, width, in, out);
    // The 16-bit paths have made their colours straight already; the others have 8-bit A R G B.
    if (format.straightens && !OneOf(format.path, kPathGreyAlpha16, kPathRGBA16))
        UnpremultiplyPixels(out, width, {});
}

void ConvertYCbCrRow(const RowFormat& format, uint32_t width, const uint8_t* in, PixelRows out,
                     uint32_t rows) {
    const DecodeOptions& o = format.options;
    const uint32_t h = o.subsamplingH;
    const uint32_t v = o.subsamplingV;
    const auto clamp = [](int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
    for (uint32_t block = 0; block < (width + h - 1) / h; ++block) {
        const uint8_t* luma = in + size_t(block) * (h * v + 2);
        const int32_t cb = luma[h * v] - 128;
        const int32_t cr = luma[h * v + 1] - 128;
        // The factors are 16.16 fixed point: 0x18000 stands for 1.5 and turns a cr of 40 into 60.
        // The products are formed in 64 bits so that they cannot overflow before the shift.
        const int32_t r = static_cast<int32_t>((int64_t(cr) * o.crToRed) >> 16);
        const int32_t b = static_cast<int32_t>((int64_t(cb) * o.cbToBlue) >> 16);
        // Green is worked out from the red and blue offsets, not from Cb and Cr, so those two must
        // be computed first. The result is subtracted from the luma below.
        const int32_t g =
            static_cast<int32_t>((int64_t(b) * o.blueToGreen + int64_t(r) * o.redToGreen) >> 16);
        // The last band of an image may have fewer rows than a block is high; its remaining luma
        // lines are passed over.
        for (uint32_t y = 0; y < std::min(v, rows); ++y) {
            // Blocks are written at their full width, so each output row needs room for the width
            // rounded up to a multiple of h: with h = 2, a width of 5 writes 6 pixels.
            for (uint32_t x = 0; x < h; ++x) {
                const int32_t luminance = luma[y * h + x];
                StoreARGB(out[y] + 4 * (size_t(block) * h + x), 0xFF, clamp(luminance + r),
                          clamp(luminance - g), clamp(luminance + b));
            }
        }
    }
}

}  // namespace zv::tiff
