// Property sets: a stream header, one section of (id, offset) pairs, and typed values, all little-endian.
#pragma once

#include <optional>
#include <variant>

#include "flashpix/compound_file.h"

namespace zv::flashpix {

// Variant types.
inline constexpr uint16_t kTypeVariant = 12;
inline constexpr uint16_t kTypeBlob = 65;
inline constexpr uint16_t kTypeVector = 0x1000;

struct PropertyValue;
struct PropertyVector {
    std::vector<PropertyValue> elements;
};

// A value as read: integers, booleans and 64-bit values as their bits; strings cut to 1024 units; blobs and
// clipboard data as their bytes; vectors element by element, those of variants with each element's own type.
struct PropertyValue {
    uint16_t type = 0;
    std::variant<std::monostate, uint64_t, float, double, std::string, std::u16string, std::vector<uint8_t>,
                 ClassId, PropertyVector>
        value;
};

// A compound-file stream whose positions count from its byte 28, where the header of a property set ends.
class TFPX_OLEStream {
public:
    static constexpr uint32_t kBase = 28;

    explicit TFPX_OLEStream(std::unique_ptr<TMS_OLEStream> stream) : stream_(std::move(stream)) {}
    virtual ~TFPX_OLEStream() = default;

    // All of `buffer`, or false.
    bool ReadBytes(MutableBytes buffer) { return stream_->Read(buffer) == kOk; }
    // Origin 0 from the base, 1 from here; false at or past the end, where the position stays.
    bool SeekTo(int64_t offset, int origin) {
        return stream_->Seek(origin == 0 ? kBase + offset : offset, origin) == kOk;
    }
    bool ReadU32(uint32_t* out);

    uint32_t StreamSize() const { return stream_->size(); }

protected:
    std::unique_ptr<TMS_OLEStream> stream_;
};

class TFPX_OLEProperty {
public:
    explicit TFPX_OLEProperty(PropertyValue value) : value_(std::move(value)) {}

    uint32_t GetType() const { return value_.type; }
    const PropertyValue& value() const { return value_; }

    // The value's low bits, of whatever scalar it holds.
    uint32_t GetULong() const { return static_cast<uint32_t>(Bits()); }
    int32_t GetLong() const { return static_cast<int32_t>(Bits()); }
    uint64_t GetInt64() const { return Bits(); }
    float GetFloat() const;
    double GetDouble() const;

    // The value in these forms, or nothing when it is held otherwise.
    const std::u16string* GetWideString() const { return std::get_if<std::u16string>(&value_.value); }
    const std::vector<uint8_t>* GetBlob() const { return std::get_if<std::vector<uint8_t>>(&value_.value); }
    const PropertyVector* GetVector() const { return std::get_if<PropertyVector>(&value_.value); }
    std::optional<std::vector<uint32_t>> GetWordVector() const;
    std::optional<std::vector<float>> GetFloatVector() const;

private:
    uint64_t Bits() const;

    PropertyValue value_;
};

class TFPX_OLEPropertySet final : public TFPX_OLEStream {
public:
    using TFPX_OLEStream::TFPX_OLEStream;

    // The property, read anew on each call; false when it is missing or cannot be read.
    bool FindProperty(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out);

private:
    bool LoadSection();

    struct Entry {
        uint32_t id;
        uint32_t offset;
    };
    bool loaded_ = false;
    bool failed_ = false;
    std::vector<uint8_t> section_;  // from the section's start to the end of the stream
    uint32_t sectionSize_ = 0;
    std::vector<Entry> table_;
};

// The scalar scalars of a single value: 0 for a vector, a string or a blob.
uint64_t ScalarBits(const PropertyValue& value);

// The elements of a vector value in these forms: wide strings, or the low 32 bits of integers and floats.
// Nothing when the value is no vector or an element is held otherwise.
std::optional<std::vector<std::u16string>> WideStringsOf(const PropertyValue& value);
std::optional<std::vector<uint32_t>> WordsOf(const PropertyValue& value);

}  // namespace zv::flashpix
