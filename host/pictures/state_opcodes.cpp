/*
 * Turns the opcodes that draw nothing into changes of PictureState, and the origin into a move of
 * the canvas's placement. IsStateOpcode tells whether an opcode belongs here, and ReadStateOpcode
 * then reads its data, handing those of text on to the text opcodes. Simple values go straight
 * into the state, while pixel patterns are built aside first. The drawing opcodes that come later
 * take their pens, patterns and colours from that state.
 */
#include "host/pictures/state_opcodes.h"

#include "host/pictures/opcodes.h"
#include "host/pictures/stored_pixels.h"
#include "host/pictures/text_opcodes.h"

namespace zv::host::pict {
namespace {

// Bytes that the reader does not deliver stay 0; the callers find out through the reader's status.
PatternBits ReadBits(ByteReader& reader) {
    PatternBits bits{};
    std::ranges::copy(reader.Take(bits.size()), bits.begin());
    return bits;
}

// The eight colours of 1-bit pictures, in the planes of a printer: bits 8, 7 and 6 take away cyan, magenta
// and yellow light, bit 5 is black.
HostRGB OldStyleColor(uint32_t value) {
    // Black wins over the other planes. Without it, 205 has bits 7 and 6 set but not 8, which
    // leaves full red and neither green nor blue.
    if (value & 1 << 5) return {};
    const auto plane = [&](int bit) { return uint16_t(value & 1 << bit ? 0 : 0xFFFF); };
    return {plane(8), plane(7), plane(6)};
}

// The colour becomes a 32-bit image of one pixel, alpha first. Only the high byte of each
// component is kept: 0x1234 becomes 0x12.
Result SolidPattern(const HostRGB& color, Pattern* out) {
    TRY(HostImgNewOffscreen(out->pixels.Out(), 32, HostRect::OfSize(1, 1)));
    uint8_t* pixel = out->pixels->pixMap.pixelBase;
    pixel[0] = 255;
    pixel[1] = uint8_t(color.red >> 8);
    pixel[2] = uint8_t(color.green >> 8);
    pixel[3] = uint8_t(color.blue >> 8);
    return kOk;
}

// A pixel pattern: its type, the 1-bit pattern that stands in for it, then its pixels or, for a pattern
// that only asks for a colour, that colour.
Result ReadPixelPattern(ByteReader& reader, Pattern* out) {
    constexpr uint16_t kColorPattern = 1;
    constexpr uint16_t kRGBPattern = 2;
    const uint16_t type = reader.U16();
    // Built in a local, so that a failure leaves the caller's pattern as it was. Type 0 ends with
    // these bits alone.
    Pattern pattern(ReadBits(reader));
    TRY(reader.Status());
    if (type == kColorPattern) {
        TRY(ReadPatternPixels(reader, pattern.pixels.Out()));
    } else if (type == kRGBPattern) {
        const HostRGB color = reader.RGB();
        TRY(reader.Status());
        TRY(SolidPattern(color, &pattern));
    } else if (type != 0) {
        return kBadImageData;
    }
    *out = std::move(pattern);
    return kOk;
}

}  // namespace

bool IsStateOpcode(uint16_t opcode) {
    return (opcode >= kBackgroundPattern && opcode <= kTextRatio) ||
           (opcode >= kBackgroundPixelPattern && opcode <= kCharacterExtra) ||
           (opcode >= kRGBForeground && opcode <= kOperationColor) || IsTextStateOpcode(opcode);
}

Result ReadStateOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, Canvas& canvas) {
    // These lie in the ranges of IsStateOpcode but have no case below, so they must leave before
    // the switch.
    if (IsTextStateOpcode(opcode)) return ReadTextStateOpcode(opcode, reader, state.text);
    DrawingColors& colors = state.colors;
    switch (opcode) {
        // The whole pattern is replaced, so the pixels of an earlier pixel pattern go with it.
        case kBackgroundPattern: state.background = Pattern(ReadBits(reader)); break;
        case kPenSize: {
            // Stored down before across: the words 2 and 3 make a pen 3 wide and 2 high.
            const Point size = ReadPoint(reader);
            state.pen.size = {size.x, size.y};
            break;
        }
        case kPenMode: state.pen.mode = reader.U16(); break;
        case kPenPattern: state.pen.pattern = Pattern(ReadBits(reader)); break;
        case kFillPattern: state.fill = Pattern(ReadBits(reader)); break;
        case kOvalSize: state.ovalSize = ReadPoint(reader); break;
        case kOrigin: {
            // Read in a statement of its own, since C++ does not fix the order in which arguments
            // are evaluated.
            const int16_t across = reader.I16();
            canvas.MoveOrigin(across, reader.I16());
            break;
        }
        case kForegroundColor: colors.foreground = OldStyleColor(reader.U32()); break;
        case kBackgroundColor: colors.background = OldStyleColor(reader.U32()); break;
        case kBackgroundPixelPattern: return ReadPixelPattern(reader, &state.background);
        case kPenPixelPattern: return ReadPixelPattern(reader, &state.pen.pattern);
        case kFillPixelPattern: return ReadPixelPattern(reader, &state.fill);
        case kPenFraction: state.pen.fraction = reader.U16(); break;
        case kRGBForeground: colors.foreground = reader.RGB(); break;
        case kRGBBackground: colors.background = reader.RGB(); break;
        case kHiliteMode: state.isHiliting = true; break;
        case kHiliteColor: colors.hilite = reader.RGB(); break;
        case kDefaultHilite: colors.hilite = DrawingColors{}.hilite; break;
        case kOperationColor: colors.operation = reader.RGB(); break;
        default: return kUnsupportedFeature;
    }
    // The cases above store first and are checked here, so the state is fit for drawing only after
    // kOk.
    return reader.Status();
}

}  // namespace zv::host::pict
