/*
 * Turns the text opcodes of a picture into glyphs on a canvas. State opcodes store values in
 * TextState, where they stay in force until replaced; a text opcode then moves the text's place,
 * builds ink and style from that state, sets the run and draws it. State therefore has to be read
 * before the text that relies on it. Each run also writes back the pen, whose fraction of a pixel
 * shifts the next run.
 */
#include "host/pictures/text_opcodes.h"

#include <cmath>

#include "host/drawing/region.h"
#include "host/drawing/text.h"
#include "host/pictures/opcodes.h"

namespace zv::host::pict {
namespace {

// The name of a font, given after the number by which the picture chooses it.
Result ReadFontName(ByteReader& reader, TextState& text) {
    // The block has its own length, so bytes left over in it are skipped and not taken for the
    // next opcode.
    ByteReader data(reader.Take(reader.U16()));
    TRY(reader.Status());
    const int16_t font = data.I16();
    const std::string_view name = data.CountedText();
    TRY(data.Status());
    // A later name for the same number replaces the earlier one, so StyleOf finds at most one
    // entry for a font.
    const auto known = std::ranges::find(text.fontNames, font, &TextState::FontName::font);
    if (known != text.fontNames.end()) {
        known->name = name;
    } else {
        text.fontNames.push_back({font, std::string(name)});
    }
    return kOk;
}

// Whether widths are fractional is its third byte; the others concern bitmap fonts only.
Result ReadGlyphState(ByteReader& reader, TextState& text) {
    ByteReader data(reader.Take(reader.U16()));
    TRY(reader.Status());
    data.Skip(2);
    // A block of fewer than three bytes leaves the setting as it was.
    if (!data.Overran() && !data.AtEnd()) text.hasFractionalWidths = data.U8() != 0;
    return kOk;
}

// Across, then down.
Point ReadVerticalFirst(ByteReader& reader) {
    // Has to be read before the braces, whose first element is x.
    const int16_t v = reader.I16();
    return {reader.I16(), v};
}

// The text's place: a long text gives it, the others step on from where the last text began, by unsigned
// amounts.
Result ReadRun(uint16_t opcode, ByteReader& reader, TextState& text, Bytes* run) {
    if (opcode == kLongText) text.location = ReadVerticalFirst(reader);
    // For a diagonal text the byte across comes before the one down, unlike in a point: from (100,
    // 50), the bytes 10 and 12 lead to (110, 62).
    if (OneOf(opcode, kHorizontalText, kDiagonalText)) text.location.x += reader.U8();
    if (OneOf(opcode, kVerticalText, kDiagonalText)) text.location.y += reader.U8();
    *run = reader.Take(reader.U8());
    return reader.Status();
}

// Joins the picture's text ratio with the placement's scale: a ratio of 3/2 under a placement of 2
// gives 3. Space extra has 16 bits of fraction, so 0x18000 is 1.5; character extra has 12, so
// 0x0800 is 0.5.
Result StyleOf(const TextState& text, const Affine& placement, TextStyle* out) {
    const Point numerator = text.ratioNumerator, denominator = text.ratioDenominator;
    // The denominators divide below, so zero has to be turned away here. A size of 0 passes.
    if (text.size < 0 || numerator.x <= 0 || numerator.y <= 0 || denominator.x <= 0 || denominator.y <= 0)
        return kBadImageData;
    // The style has one scale for each axis and cannot express a turn.
    if (!placement.IsUpright()) return kUnsupportedFeature;
    const auto named = std::ranges::find(text.fontNames, text.font, &TextState::FontName::font);
    *out = {.font = text.font,
            .name = named != text.fontNames.end() ? std::string_view(named->name) : std::string_view(),
            .face = text.face,
            .size = text.size,
            .scaleX = placement.a * numerator.x / denominator.x,
            .scaleY = placement.d * numerator.y / denominator.y,
            .spaceExtra = text.spaceExtra / 65536.0,
            .charExtra = text.characterExtra / 4096.0,
            .hasFractionalWidths = text.hasFractionalWidths};
    return kOk;
}

}  // namespace

bool IsTextStateOpcode(uint16_t opcode) {
    // These are the cases of the switch in ReadTextStateOpcode; the two have to change together.
    return OneOf(opcode, kTextFont, kTextFace, kTextMode, kSpaceExtra, kTextSize, kTextRatio, kCharacterExtra,
                 kFontName, kGlyphState);
}

bool IsTextOpcode(uint16_t opcode) {
    return OneOf(opcode, kLongText, kHorizontalText, kVerticalText, kDiagonalText);
}

Result ReadTextStateOpcode(uint16_t opcode, ByteReader& reader, TextState& text) {
    switch (opcode) {
        case kTextFont: text.font = reader.I16(); break;
        case kTextFace: text.face = reader.U8(); break;
        case kTextMode: text.mode = reader.U16(); break;
        case kSpaceExtra: text.spaceExtra = reader.I32(); break;
        case kTextSize: text.size = reader.I16(); break;
        case kTextRatio:
            text.ratioNumerator = ReadVerticalFirst(reader);
            text.ratioDenominator = ReadVerticalFirst(reader);
            break;
        case kCharacterExtra: text.characterExtra = reader.I16(); break;
        case kFontName: return ReadFontName(reader, text);
        case kGlyphState: return ReadGlyphState(reader, text);
        default: return kUnsupportedFeature;
    }
    return reader.Status();
}

// The pen's fraction places the text between pixels; half a pixel is none.
Result PlayTextOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas) {
    TextState& text = state.text;
    Bytes run;
    TRY(ReadRun(opcode, reader, text, &run));
    Ink ink;
    TRY(state.TextInk(&ink));
    TextStyle style;
    TRY(StyleOf(text, canvas.Placement(), &style));

    const Affine& placement = canvas.Placement();
    // A fraction of 0xC000 moves the text a quarter of a pixel to the right.
    const double across = text.location.x + (state.pen.fraction - 0x8000) / 65536.0;
    TextCoverage coverage;
    TRY(SetText(run, style, placement.X(across, text.location.y), placement.Y(across, text.location.y),
                canvas.Visible(), &coverage));

    // The advance includes the placement's scale, which is divided out because the pen is kept in
    // the picture's coordinates.
    const double end = across + coverage.advance / placement.a;
    // The pen goes to the nearest whole pixel and the fraction keeps the signed rest: an end of
    // 20.75 gives 21 and 0x4000, a quarter below the middle. The clamp keeps a huge advance within
    // int32_t.
    const double whole = std::floor(end + 0.5);
    state.pen.location = {int32_t(std::clamp(whole, -1e9, 1e9)), text.location.y};
    state.pen.fraction = uint16_t(0x8000 + std::lround((end - whole) * 65536));
    // A run with nothing to show has still moved the pen.
    if (coverage.bounds.IsEmpty() && coverage.line.IsEmpty()) return kOk;

    // The glyphs and their line, which the modes that copy fill with the background.
    const Bitmap glyphs = coverage.AsBitmap();
    // The ink only points to this local bitmap, so it cannot be used after this call.
    ink.source.bitmap = &glyphs;
    OwnedRegion area;
    const std::array<HostRect, 2> parts{coverage.line, coverage.bounds};
    TRY(NewRegionFromRects(parts, area.Out()));
    return canvas.Draw(opcode, area, ink);
}

}  // namespace zv::host::pict
