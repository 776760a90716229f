/*
 * Parses property sets out of compound-file streams and turns their values into the forms that
 * callers ask for. FindProperty loads the section once, looks the id up in its table and parses
 * the value at that offset; ReadValue and ReadVector call each other for vectors and the variants
 * within them. The section's bytes and table are kept, parsed values are not. Reads go on past a
 * shortage and the reader's overrun flag is tested afterwards, so a value cut short by the end of
 * the data is refused as a whole.
 */
#include "flashpix/property_set.h"

#include "frame/bytes/reader.h"

namespace zv::flashpix {
namespace {

// Counted in bytes for narrow strings and in 16-bit units for wide ones.
constexpr size_t kMaxUnits = 1024;
constexpr int kMaxNesting = 4;  // a vector of variants that hold vectors of variants, and so on

void Pad(ByteReader& reader, size_t bytes) {
    // Values are padded to a multiple of four: 5 bytes are followed by 3 more, 8 by none. The
    // outer remainder turns a pad of 4 into 0.
    reader.Skip((4 - bytes % 4) % 4);
}

// The fewest bytes that one element of a vector of that type takes: a count is checked against it before
// anything is allocated.
size_t SmallestElement(uint16_t type) {
    switch (type) {
        case 16:
        case 17: return 1;
        case 2:
        case 11:
        case 18: return 2;
        case 5: return 8;
        case 72: return 16;
        // Four bytes cover a string's length or a variant's type word. For the eight-byte types,
        // such as 20, it is only a looser bound; an overrun is still caught as the elements are
        // read.
        default: return 4;
    }
}

bool ReadValue(ByteReader& reader, uint16_t type, bool inVector, int nesting, PropertyValue* out);

bool ReadVector(ByteReader& reader, uint16_t type, int nesting, PropertyValue* out) {
    const uint32_t count = reader.U32();
    // Without this a false count could reserve a huge amount of memory. With 100 bytes left, a
    // vector of type 5 may have at most 12 elements.
    if (reader.Overran() || count > reader.Remaining() / SmallestElement(type)) return false;
    PropertyVector vector;
    vector.elements.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PropertyValue element;
        // Each variant brings its own type word and is laid out like a single value, padding
        // included, hence `inVector` false. It may itself be a vector, so the nesting grows only
        // here. Elements of other types are packed.
        if (type == kTypeVariant) {
            const uint32_t elementType = reader.U32();
            // Tested before the narrowing to 16 bits, which would turn 0x10003 into type 3.
            if (elementType > 0xFFFF || !ReadValue(reader, elementType, false, nesting + 1, &element))
                return false;
        } else if (!ReadValue(reader, type, true, nesting, &element)) {
            return false;
        }
        vector.elements.push_back(std::move(element));
    }
    out->value = std::move(vector);
    return !reader.Overran();
}

bool ReadValue(ByteReader& reader, uint16_t type, bool inVector, int nesting, PropertyValue* out) {
    out->type = type;
    if (type & kTypeVector) {
        const uint16_t elementType = type & ~kTypeVector;
        // The outermost vector has nesting 0, so four levels are read and a fifth is refused. This
        // bounds a recursion whose depth the file controls.
        return nesting < kMaxNesting && !inVector && ReadVector(reader, elementType, nesting, out);
    }
    switch (type) {
        case 16:
        case 17:
            // Packed in a vector, such an element takes one byte; alone, it falls through and
            // takes four, like a 16-bit value.
            if (inVector) {
                out->value = uint64_t{reader.U8()};
                break;
            }
            [[fallthrough]];
        case 2:
        case 18:
        case 11: {
            uint64_t value = reader.U16();
            // Alone, the value is followed by two bytes of padding, and a boolean becomes 0 or 1,
            // so 0xFFFF reads as 1. In a vector there is no padding and a boolean keeps its raw
            // bits.
            if (!inVector) {
                reader.Skip(2);
                if (type == 11) value = value != 0;
            }
            out->value = value;
            break;
        }
        case 3:
        case 10:
        // Widened without the sign: -1 is held as 0xFFFFFFFF. GetLong brings back -1, while
        // GetInt64 gives 4294967295.
        case 19: out->value = uint64_t{reader.U32()}; break;
        case 4: out->value = std::bit_cast<float>(reader.U32()); break;
        case 5:
        case 7: out->value = std::bit_cast<double>(reader.U64()); break;
        case 6:
        case 20:
        case 21:
        case 22:
        case 23:
        case 64: out->value = reader.U64(); break;
        case 30:
        case 66:
        case 67:
        case 68:
        case 69:
        case 70: {
            const Bytes bytes = reader.Take(reader.U32());
            Pad(reader, bytes.size());
            // Cut to 1024 bytes; what follows is passed over all the same.
            const std::string_view text = TextOf(bytes.first(std::min(bytes.size(), kMaxUnits)));
            // Ends at the first NUL; when there is none, find gives npos and the whole text stays.
            out->value = std::string(text.substr(0, text.find('\0')));
            break;
        }
        case 8:
        case 31: {
            const uint32_t units = reader.U32();
            // Multiplied in 64 bits, since 0x80000000 units would come to 0 bytes in 32.
            const Bytes bytes = reader.Take(uint64_t{units} * 2);
            Pad(reader, bytes.size());
            std::u16string text;
            for (size_t i = 0; i + 1 < bytes.size() && text.size() < kMaxUnits; i += 2) {
                const auto unit = static_cast<char16_t>(LoadLittle<uint16_t>(&bytes[i]));
                // Leaving early is harmless to the position, as Take and Pad have already moved
                // past the whole string.
                if (unit == 0) break;
                text.push_back(unit);
            }
            out->value = std::move(text);
            break;
        }
        case 65:
        case 71: {
            const Bytes bytes = reader.Take(reader.U32());
            Pad(reader, bytes.size());
            out->value = std::vector<uint8_t>(bytes.begin(), bytes.end());
            break;
        }
        case 72: {
            ClassId clsid{};
            const Bytes bytes = reader.Take(clsid.size());
            if (!bytes.empty()) std::ranges::copy(bytes, clsid.begin());
            out->value = clsid;
            break;
        }
        // The size of an unknown type is not known, so the reader could not step over it; within a
        // vector this refuses the whole vector.
        default: return false;
    }
    return !reader.Overran();
}

}  // namespace

uint64_t ScalarBits(const PropertyValue& value) {
    if (const auto* bits = std::get_if<uint64_t>(&value.value)) return *bits;
    // The bit pattern, not the number: 1.0f gives 0x3F800000.
    if (const auto* single = std::get_if<float>(&value.value)) return std::bit_cast<uint32_t>(*single);
    if (const auto* twice = std::get_if<double>(&value.value)) return std::bit_cast<uint64_t>(*twice);
    return 0;
}

bool TFPX_OLEStream::ReadU32(uint32_t* out) {
    std::array<uint8_t, 4> bytes;
    if (!ReadBytes(bytes)) return false;
    *out = LoadLittle<uint32_t>(bytes.data());
    return true;
}

uint64_t TFPX_OLEProperty::Bits() const {
    return ScalarBits(value_);
}

float TFPX_OLEProperty::GetFloat() const {
    if (const auto* single = std::get_if<float>(&value_.value)) return *single;
    // No numeric conversion takes place: an integer is taken as the bits of a float, so 0x3F800000
    // gives 1.0 and the integer 1 a tiny fraction.
    return std::bit_cast<float>(static_cast<uint32_t>(Bits()));
}

double TFPX_OLEProperty::GetDouble() const {
    if (const auto* twice = std::get_if<double>(&value_.value)) return *twice;
    return std::bit_cast<double>(Bits());
}

std::optional<std::vector<std::u16string>> WideStringsOf(const PropertyValue& value) {
    const auto* vector = std::get_if<PropertyVector>(&value.value);
    if (!vector) return {};
    std::vector<std::u16string> strings;
    for (const PropertyValue& element : vector->elements) {
        const auto* text = std::get_if<std::u16string>(&element.value);
        // One element of another kind voids the whole answer. An empty vector gives an empty list,
        // which is not the same as nothing.
        if (!text) return {};
        strings.push_back(*text);
    }
    return strings;
}

std::optional<std::vector<uint32_t>> WordsOf(const PropertyValue& value) {
    const auto* vector = std::get_if<PropertyVector>(&value.value);
    if (!vector) return {};
    std::vector<uint32_t> words;
    for (const PropertyValue& element : vector->elements) {
        // Doubles are refused because their bits would not fit a word. Integers of 64 bits are cut
        // to their low half.
        if (!std::holds_alternative<uint64_t>(element.value) && !std::holds_alternative<float>(element.value))
            return {};
        words.push_back(static_cast<uint32_t>(ScalarBits(element)));
    }
    return words;
}

std::optional<std::vector<uint32_t>> TFPX_OLEProperty::GetWordVector() const {
    // Narrower than WordsOf, which would also take 16-bit elements. A single value of type 3
    // passes this test, but WordsOf then finds no vector.
    if (!OneOf(value_.type & ~kTypeVector, 3, 10, 19, 4, kTypeVariant)) return {};
    return WordsOf(value_);
}

std::optional<std::vector<float>> TFPX_OLEProperty::GetFloatVector() const {
    const PropertyVector* vector = GetVector();
    if (!vector || !OneOf(value_.type & ~kTypeVector, 4, kTypeVariant)) return {};
    std::vector<float> values;
    // A vector of variants may mix types, so every element is checked.
    for (const PropertyValue& element : vector->elements) {
        const auto* single = std::get_if<float>(&element.value);
        if (!single) return {};
        values.push_back(*single);
    }
    return values;
}

// The stream header's 28 bytes, the format id, the section's offset; then the section, whose table must fit
// it, and the values that its table points to.
bool TFPX_OLEPropertySet::LoadSection() {
    if (loaded_ || failed_) return loaded_;
    // Set before the work and cleared only at the end, so each early return below marks the set as
    // failed for good, and later calls do not read the stream again.
    failed_ = true;
    uint32_t sectionOffset = 0;
    std::array<uint8_t, 16> formatId;
    // The format id is read only to get past it to the offset that follows.
    if (!SeekTo(0, 0) || !ReadBytes(formatId) || !ReadU32(&sectionOffset)) return false;
    const uint32_t size = StreamSize();
    // Offsets count from the start of the stream, while SeekTo counts from byte 28; a smaller one
    // would wrap in the subtraction below. An offset of 48 seeks to 20.
    if (sectionOffset < kBase || sectionOffset >= size) return false;
    section_.resize(size - sectionOffset);
    if (!SeekTo(sectionOffset - kBase, 0) || !ReadBytes(section_)) return false;

    ByteReader reader(section_, std::endian::little);
    sectionSize_ = reader.U32();
    const uint32_t count = reader.U32();
    // A table entry takes 8 bytes, so a section of 80 bytes can claim 10 at most. This also bounds
    // the reserve below.
    if (reader.Overran() || sectionSize_ > section_.size() || sectionSize_ / 8 < count) return false;
    table_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = reader.U32();
        table_.push_back({id, reader.U32()});
    }
    if (reader.Overran()) return false;
    loaded_ = true;
    failed_ = false;
    return true;
}

bool TFPX_OLEPropertySet::FindProperty(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out) {
    if (!LoadSection()) return false;
    // When an id occurs twice, the first entry counts.
    const auto entry = std::ranges::find(table_, id, &Entry::id);
    if (entry == table_.end() || entry->offset >= sectionSize_) return false;

    // The reader stops at the section's stated size, because `section_` also holds whatever
    // follows it in the stream.
    ByteReader reader(Bytes(section_).first(sectionSize_), std::endian::little);
    reader.SeekTo(entry->offset);
    const uint32_t type = reader.U32();
    PropertyValue value;
    if (type > 0xFFFF || !ReadValue(reader, static_cast<uint16_t>(type), false, 0, &value)) return false;
    *out = std::make_unique<TFPX_OLEProperty>(std::move(value));
    return true;
}

}  // namespace zv::flashpix
