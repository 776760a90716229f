// FreeType sets the glyphs, in its monochrome mode and with their hints; fontconfig finds the files of the
// faces that stand in for those that pictures name.
#include "host/drawing/text.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>
#include <ft2build.h>

#include "host/drawing/shapes.h"
#include "host/test_controls.h"

namespace zv::host {
namespace {

// Fonts of pictures and symbols have no stand-in: their bytes are not letters of the Roman encoding.
enum class Family : uint8_t { kSans, kSerif, kMono, kNarrow, kSymbols };

// Faces whose letters take the room of those of the fonts they stand in for.
constexpr std::string_view FamilyName(Family family) {
    switch (family) {
        case Family::kSerif: return "Liberation Serif";
        case Family::kMono: return "Liberation Mono";
        case Family::kNarrow: return "Liberation Sans Narrow";
        default: return "Liberation Sans";
    }
}

struct KnownFont {
    int16_t number;  // -1 for a font known only by its name
    std::string_view name;
    Family family;
    bool isBold = false;
};

// The numbers of the fonts that came with the system and its printers, and names that pictures carry.
constexpr KnownFont kKnownFonts[] = {
    {0, "Chicago", Family::kSans, true},
    {2, "New York", Family::kSerif},
    {3, "Geneva", Family::kSans},
    {4, "Monaco", Family::kMono},
    {5, "Venice", Family::kSerif},
    {6, "London", Family::kSerif},
    {7, "Athens", Family::kSerif},
    {8, "San Francisco", Family::kSans},
    {9, "Toronto", Family::kSans},
    {11, "Cairo", Family::kSymbols},
    {12, "Los Angeles", Family::kSans},
    {16, "Palatino", Family::kSerif},
    {20, "Times", Family::kSerif},
    {21, "Helvetica", Family::kSans},
    {22, "Courier", Family::kMono},
    {23, "Symbol", Family::kSymbols},
    {24, "Mobile", Family::kSymbols},
    {-1, "Charcoal", Family::kSans, true},
    {-1, "Times New Roman", Family::kSerif},
    {-1, "Times Roman", Family::kSerif},
    {-1, "Arial", Family::kSans},
    {-1, "Courier New", Family::kMono},
    {-1, "Helvetica Narrow", Family::kNarrow},
    {-1, "Arial Narrow", Family::kNarrow},
    {-1, "Zapf Dingbats", Family::kSymbols},
    {-1, "Wingdings", Family::kSymbols},
    {-1, "Webdings", Family::kSymbols},
};

bool NameHas(std::string_view name, std::string_view word) {
    for (size_t i = 0; i + word.size() <= name.size(); ++i) {
        if (HostStrEqual(name.substr(i, word.size()), word, false, true)) return true;
    }
    return false;
}

// A name outside the table goes by the words in it.
KnownFont FontNamed(std::string_view name) {
    for (const KnownFont& font : kKnownFonts) {
        if (HostStrEqual(font.name, name, false, true)) return font;
    }
    const auto hasAny = [&](std::initializer_list<std::string_view> words) {
        return std::ranges::any_of(words, [&](std::string_view word) { return NameHas(name, word); });
    };
    if (hasAny({"Mono", "Courier", "Typewriter", "Console", "Code"})) return {-1, name, Family::kMono};
    if (hasAny({"Narrow", "Condensed"})) return {-1, name, Family::kNarrow};
    if (!NameHas(name, "Sans") && hasAny({"Serif", "Times", "Roman", "Book", "Garamond", "Palatino",
                                          "Century", "Georgia", "Baskerville"}))
        return {-1, name, Family::kSerif};
    return {-1, name, Family::kSans, hasAny({"Bold", "Black", "Heavy"})};
}

// A number that is not known is the application font's, which is Geneva.
KnownFont FontOf(const TextStyle& style) {
    if (!style.name.empty()) return FontNamed(style.name);
    for (const KnownFont& font : kKnownFonts) {
        if (font.number == style.font) return font;
    }
    return kKnownFonts[2];
}

struct LoadedFace {
    Family family;
    bool bold;
    bool italic;
    FT_Face face = nullptr;
    bool needsBolder = false;   // the family has no bold face, so the regular one is thickened
    bool needsSlanted = false;  // nor an italic one
};

// The faces, opened once for the process and shared; FreeType's objects are used by one thread at a time.
class Faces {
public:
    static Faces& Shared() {
        static Faces faces;
        return faces;
    }

    std::mutex& Lock() { return mutex_; }
    FT_Library Library() const { return library_; }

    // With the lock held.
    Result Find(Family family, bool bold, bool italic, const LoadedFace** out) {
        if (HostTestControls().hidesFonts) return kResourceMissing;
        for (const LoadedFace& loaded : faces_) {
            if (loaded.family == family && loaded.bold == bold && loaded.italic == italic) {
                *out = &loaded;
                return kOk;
            }
        }
        if (!library_ && FT_Init_FreeType(&library_) != 0) return kResourceMissing;
        if (!config_ && !(config_ = FcInitLoadConfigAndFonts())) return kResourceMissing;

        LoadedFace loaded{.family = family, .bold = bold, .italic = italic};
        TRY(Open(loaded));
        faces_.push_back(loaded);
        *out = &faces_.back();
        return kOk;
    }

    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

private:
    Faces() = default;
    ~Faces() {
        for (const LoadedFace& loaded : faces_) FT_Done_Face(loaded.face);
        if (library_) FT_Done_FreeType(library_);
        if (config_) FcConfigDestroy(config_);
    }

    // Only the family asked for will do: another has other widths.
    Result Open(LoadedFace& loaded) {
        const std::string family(FamilyName(loaded.family));
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return kOutOfMemory;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, loaded.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, loaded.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return kResourceMissing;

        FcChar8* matched = nullptr;
        FcChar8* file = nullptr;
        int index = 0, weight = 0, slant = 0;
        const bool isFound = FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
                             FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                             HostStrEqual(reinterpret_cast<const char*>(matched), family, false, true);
        // Where these are missing, the defaults hold.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        const bool opens =
            isFound && FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &loaded.face) == 0;
        FcPatternDestroy(match);
        if (!opens) return kResourceMissing;
        if (FT_Select_Charmap(loaded.face, FT_ENCODING_UNICODE) != 0 || !FT_IS_SCALABLE(loaded.face)) {
            FT_Done_Face(loaded.face);
            return kResourceMissing;
        }
        loaded.needsBolder = loaded.bold && weight < FC_WEIGHT_BOLD;
        loaded.needsSlanted = loaded.italic && slant == FC_SLANT_ROMAN;
        return kOk;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    FcConfig* config_ = nullptr;
    std::deque<LoadedFace> faces_;  // which keeps its elements in place
};

// The characters of the text: Roman bytes become Unicode through the host's own conversion.
Result CharactersOf(Bytes text, std::vector<char32_t>* out) {
    OwnedHandle utf8;
    TRY(HostStrConvertEncoding(text, kRomanEncoding, kUTF8Encoding, utf8.Out()));
    const Bytes bytes = ContentsOf(utf8);
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t lead = bytes[i];
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > bytes.size()) return kBadParameter;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) c = c << 6 | (bytes[i + k] & 0x3F);
        out->push_back(c);
        i += length;
    }
    return kOk;
}

constexpr long kSixtyFourths = 64;

long Floor64(long value) {
    return value >= 0 ? value / kSixtyFourths : -((-value + kSixtyFourths - 1) / kSixtyFourths);
}

long Ceil64(long value) {
    return -Floor64(-value);
}

Box Joined(const Box& a, const Box& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

// The part of the box within the window and the coordinates of a map.
HostRect Within(const Box& box, const Box& window) {
    const Box inside{std::max({box.top, window.top, int32_t{INT16_MIN}}),
                     std::max({box.left, window.left, int32_t{INT16_MIN}}),
                     std::min({box.bottom, window.bottom, int32_t{INT16_MAX}}),
                     std::min({box.right, window.right, int32_t{INT16_MAX}})};
    return inside.IsEmpty() ? HostRect{} : HostRect::Of(inside.top, inside.left, inside.bottom, inside.right);
}

// One run of text in one face and size.
class Setter {
public:
    Setter(const TextStyle& style, const LoadedFace& face, FT_Library library)
        : style_(style), face_(face), library_(library) {}

    Result Prepare() {
        const double size = style_.size == 0 ? 12 : style_.size;
        const auto width = std::lround(size * style_.scaleX * kSixtyFourths);
        const auto height = std::lround(size * style_.scaleY * kSixtyFourths);
        if (width <= 0 || height <= 0) return kOk;
        isVisible_ = true;
        return FT_Set_Char_Size(face_.face, width, height, 72, 72) == 0 ? kOk : kUnsupportedFeature;
    }

    bool IsVisible() const { return isVisible_; }

    // Loads the glyph's outline, hinted for black and white, with the face that the file lacks made up.
    Result Load(char32_t c) {
        const FT_UInt glyph = FT_Get_Char_Index(face_.face, c);
        if (FT_Load_Glyph(face_.face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
            face_.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            return kUnsupportedFeature;
        }
        const FT_GlyphSlot slot = face_.face->glyph;
        FT_Outline& outline = slot->outline;
        // From 16.16 to 26.6.
        advance_ = style_.hasFractionalWidths ? (slot->linearHoriAdvance + 512) >> 10 : slot->advance.x;
        if (face_.needsBolder) {
            const FT_Pos strength = std::max<FT_Pos>(kSixtyFourths, face_.face->size->metrics.y_ppem * 4);
            FT_Outline_EmboldenXY(&outline, strength, 0);
            advance_ += strength;
        }
        if (face_.needsSlanted) {
            FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};  // a slant of 12 degrees
            FT_Outline_Transform(&outline, &shear);
        }
        return kOk;
    }

    // How far the pen moves past the glyph just loaded, in sixty-fourths of a pixel drawn.
    long Advance(char32_t c) const {
        double extra = c == U' ' ? style_.spaceExtra : style_.charExtra;
        if (style_.face & kOutline) extra += 1;
        if (style_.face & kShadow) extra += 2;
        if (style_.face & kCondense) extra -= 1;
        if (style_.face & kExtend) extra += 1;
        return advance_ + std::lround(extra * style_.scaleX * kSixtyFourths);
    }

    // The pixels that the glyph just loaded covers with its origin at (x, y) in whole pixels.
    Box BoxAt(int32_t x, int32_t y) const {
        FT_BBox box;
        FT_Outline_Get_CBox(&face_.face->glyph->outline, &box);
        return {int32_t(y - Ceil64(box.yMax)), int32_t(x + Floor64(box.xMin)), int32_t(y - Floor64(box.yMin)),
                int32_t(x + Ceil64(box.xMax))};
    }

    // The line that the run from `left` to `right` stands on, from the face's ascent to its descent.
    Box Line(int32_t left, int32_t right, int32_t y) const {
        const FT_Size_Metrics& metrics = face_.face->size->metrics;
        return {int32_t(y - Ceil64(metrics.ascender)), left, int32_t(y - Floor64(metrics.descender)), right};
    }

    // The underline, under the whole run from `left` to `right`.
    Box Underline(int32_t left, int32_t right, int32_t y) const {
        const FT_Size_Metrics& metrics = face_.face->size->metrics;
        const auto thickness = std::max<int32_t>(
            1, std::lround(FT_MulFix(face_.face->underline_thickness, metrics.y_scale) / 64.0));
        const auto below = std::max<int32_t>(
            1, std::lround(-FT_MulFix(face_.face->underline_position, metrics.y_scale) / 64.0 -
                           thickness / 2.0));
        return {y + below, left, y + below + thickness, right};
    }

    // Draws the glyph just loaded into the cells, as far as they reach.
    Result Render(int32_t x, int32_t y, const HostRect& bounds, std::span<uint8_t> cells) {
        const HostRect part = Within(BoxAt(x, y), Box::Of(bounds));
        if (part.IsEmpty()) return kOk;
        const int width = part.Width(), rows = part.Height();
        const int pitch = (width + 7) / 8;
        TRY(bits_.AllocateZeroed(size_t(pitch) * rows));
        FT_Bitmap bitmap{};
        bitmap.rows = rows;
        bitmap.width = width;
        bitmap.pitch = pitch;
        bitmap.buffer = bits_.data();
        bitmap.num_grays = 2;
        bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        // The bitmap's lower left corner is the outline's origin.
        FT_Outline& outline = face_.face->glyph->outline;
        FT_Outline_Translate(&outline, FT_Pos(x - part.left) * kSixtyFourths,
                             FT_Pos(part.bottom - y) * kSixtyFourths);
        if (FT_Outline_Get_Bitmap(library_, &outline, &bitmap) != 0) return kUnsupportedFeature;
        for (int row = 0; row < rows; ++row) {
            uint8_t* cell =
                &cells[size_t(part.top - bounds.top + row) * bounds.Width() + (part.left - bounds.left)];
            for (int column = 0; column < width; ++column) {
                cell[column] |= bits_[size_t(row) * pitch + column / 8] >> (7 - column % 8) & 1;
            }
        }
        return kOk;
    }

private:
    const TextStyle& style_;
    const LoadedFace& face_;
    FT_Library library_;
    bool isVisible_ = false;
    long advance_ = 0;
    HostArray<uint8_t> bits_;
};

// How far the outline and the shadow reach past the letters.
int32_t MarginOf(uint8_t face) {
    return (face & kShadow) ? 2 : (face & kOutline) ? 1 : 0;
}

// Outlined letters keep the pixels next to theirs and lose their own; shadowed ones keep those of the
// outline moved down and right too.
Result Outline(uint8_t face, const HostRect& bounds, HostArray<uint8_t>& cells) {
    const int width = bounds.Width(), height = bounds.Height();
    HostArray<uint8_t> drawn;
    TRY(drawn.AllocateZeroed(cells.size()));
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && cells[size_t(y) * width + x] != 0;
    };
    const auto isNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (at(x + dx, y + dy)) return true;
            }
        }
        return false;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = isNear(x, y) || ((face & kShadow) && isNear(x - 1, y - 1));
            drawn[size_t(y) * width + x] = edge && !at(x, y);
        }
    }
    cells = std::move(drawn);
    return kOk;
}

// The underline breaks where a descender crosses it, a pixel clear of it on either side.
void Underline(const Box& underline, const HostRect& bounds, HostArray<uint8_t>& cells) {
    const HostRect line = Within(underline, Box::Of(bounds));
    const HostRect near = Within(Box::Of(line).Inset(-1, -1), Box::Of(bounds));
    const auto isCrossed = [&](int x) {
        for (int y = near.top; y < near.bottom; ++y) {
            for (int i = std::max<int>(x - 1, near.left); i < std::min<int>(x + 2, near.right); ++i) {
                if (cells[size_t(y - bounds.top) * bounds.Width() + (i - bounds.left)]) return true;
            }
        }
        return false;
    };
    std::vector<bool> crossed;
    for (int x = line.left; x < line.right; ++x) crossed.push_back(isCrossed(x));
    for (int y = line.top; y < line.bottom; ++y) {
        for (int x = line.left; x < line.right; ++x) {
            if (!crossed[x - line.left])
                cells[size_t(y - bounds.top) * bounds.Width() + (x - bounds.left)] = 1;
        }
    }
}

}  // namespace

Result SetText(Bytes text, const TextStyle& style, double x, double y, const HostRect& window,
               TextCoverage* out) {
    *out = {};
    if (style.size < 0 || !(style.scaleX > 0) || !(style.scaleY > 0) || !std::isfinite(x) ||
        !std::isfinite(y))
        return kBadParameter;
    std::vector<char32_t> characters;
    TRY(CharactersOf(text, &characters));

    const KnownFont font = FontOf(style);
    if (font.family == Family::kSymbols) return kUnsupportedFeature;
    Faces& faces = Faces::Shared();
    const std::scoped_lock lock(faces.Lock());
    const LoadedFace* face = nullptr;
    TRY(faces.Find(font.family, font.isBold || (style.face & kBold), style.face & kItalic, &face));
    Setter setter(style, *face, faces.Library());
    TRY(setter.Prepare());

    // First where each glyph goes, then the glyphs. Far off the window, the pen keeps within 32 bits.
    constexpr double kFarthest = 1 << 24;
    const auto pixelOf = [](long sixtyFourths) {
        return int32_t(
            std::clamp<long>(Floor64(sixtyFourths + kSixtyFourths / 2), -4 * kFarthest, 4 * kFarthest));
    };
    const auto left = int32_t(std::lround(std::clamp(x, -kFarthest, kFarthest)));
    const auto baseline = int32_t(std::lround(std::clamp(y, -kFarthest, kFarthest)));
    std::vector<int32_t> origins;
    long pen = long(left) * kSixtyFourths;
    Box box;
    for (const char32_t c : characters) {
        origins.push_back(pixelOf(pen));
        if (!setter.IsVisible()) continue;
        TRY(setter.Load(c));
        box = Joined(box, setter.BoxAt(origins.back(), baseline));
        pen += setter.Advance(c);
    }
    out->advance = double(pen - long(left) * kSixtyFourths) / kSixtyFourths;
    const int32_t end = pixelOf(pen);
    const bool isUnderlined = setter.IsVisible() && (style.face & kUnderline) && end > left;
    if (isUnderlined) box = Joined(box, setter.Underline(left, end, baseline));
    if (setter.IsVisible()) out->line = Within(setter.Line(left, end, baseline), Box::Of(window));
    if (box.IsEmpty()) return kOk;

    // What lies just outside the window still shapes an outline inside it.
    const int32_t margin = MarginOf(style.face);
    const HostRect bounds = Within(box.Inset(-margin, -margin), Box::Of(window).Inset(-margin, -margin));
    if (bounds.IsEmpty()) return kOk;
    const size_t width = bounds.Width();
    HostArray<uint8_t> cells;
    TRY(cells.AllocateZeroed(width * bounds.Height()));
    for (size_t i = 0; i < characters.size(); ++i) {
        TRY(setter.Load(characters[i]));
        TRY(setter.Render(origins[i], baseline, bounds, cells.Span()));
    }
    if (isUnderlined) Underline(setter.Underline(left, end, baseline), bounds, cells);
    if (margin > 0) TRY(Outline(style.face, bounds, cells));

    out->bounds = bounds;
    out->rowBytes = (width + 7) / 8;
    TRY(out->bits.AllocateZeroed(out->rowBytes * bounds.Height()));
    for (int row = 0; row < bounds.Height(); ++row) {
        for (size_t column = 0; column < width; ++column) {
            if (cells[row * width + column])
                out->bits[row * out->rowBytes + column / 8] |= 0x80 >> column % 8;
        }
    }
    return kOk;
}

}  // namespace zv::host
