// The small value types of the host's interfaces.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "frame/host/result.h"

namespace zv {

using std::int16_t, std::int32_t, std::int64_t, std::int8_t;
using std::ptrdiff_t, std::size_t;
using std::uint16_t, std::uint32_t, std::uint64_t, std::uint8_t;

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

inline Bytes BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view TextOf(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <class Value, class... Choices>
constexpr bool OneOf(Value value, Choices... choices) {
    if constexpr (std::is_integral_v<Value>) {
        return (std::cmp_equal(+value, +choices) || ...);
    } else {
        return ((value == choices) || ...);
    }
}

// Stores through an out-parameter that the caller may have left null.
template <class T>
constexpr void StoreIfWanted(T* out, std::type_identity_t<T> value) {
    if (out) *out = value;
}

// Four characters, the first in the most significant byte: "vide"_cc.
using FourCC = uint32_t;

// The code of up to four characters, padded with spaces.
constexpr FourCC MakeFourCC(std::string_view text) {
    FourCC code = 0;
    for (size_t i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
    return code;
}

// constexpr rather than consteval: clang 14 fails to fold a consteval literal inside a template. Wherever the
// code is a constant, a literal of the wrong length still fails to compile.
constexpr FourCC operator""_cc(const char* text, size_t length) {
    if (length != 4) throw "a code has four characters";
    return MakeFourCC({text, length});
}

// 16.16 fixed point.
using Fixed = int32_t;
inline constexpr Fixed kFixedOne = 0x10000;

// Dots per inch.
struct Resolution {
    Fixed horizontal = 72 * kFixedOne;
    Fixed vertical = 72 * kFixedOne;

    bool operator==(const Resolution&) const = default;
};

// The largest coordinate, and so the largest width or height of an image.
inline constexpr int kMaxCoordinate = 32767;

struct HostRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    // The coordinates must fit 16 bits.
    static constexpr HostRect Of(int top, int left, int bottom, int right) {
        return {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                static_cast<int16_t>(right)};
    }
    static constexpr HostRect OfSize(int width, int height) { return Of(0, 0, height, width); }

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr HostRect AtOrigin() const { return OfSize(Width(), Height()); }

    constexpr HostRect Intersection(const HostRect& other) const {
        const HostRect shared{std::max(top, other.top), std::max(left, other.left),
                              std::min(bottom, other.bottom), std::min(right, other.right)};
        return shared.IsEmpty() ? HostRect{} : shared;
    }
    constexpr bool Contains(const HostRect& other) const { return Intersection(other) == other; }

    bool operator==(const HostRect&) const = default;
};

struct HostRGB {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    // Each 8-bit component fills both halves of its word.
    static constexpr HostRGB FromBytes(uint8_t red, uint8_t green, uint8_t blue) {
        return {static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
                static_cast<uint16_t>(blue * 257)};
    }

    bool operator==(const HostRGB&) const = default;
};

// Text behind a length byte. Longer text is cut.
template <size_t Capacity>
struct CountedString {
    uint8_t length = 0;
    std::array<char, Capacity> characters{};

    constexpr CountedString() = default;
    constexpr CountedString(std::string_view text) : length(std::min(text.size(), Capacity)) {
        std::copy_n(text.begin(), length, characters.begin());
    }
    constexpr std::string_view View() const {
        return {characters.data(), std::min<size_t>(length, Capacity)};
    }
};

using HostString = CountedString<255>;
using CodecName = CountedString<31>;

// A procedure, and the reference constant that it is given as its last argument.
template <class Procedure>
struct CallbackPair {
    Procedure procedure = nullptr;
    void* refCon = nullptr;

    explicit operator bool() const { return procedure != nullptr; }
    auto operator()(auto... arguments) const { return procedure(arguments..., refCon); }
};

// Where a pointer with all bits set has a meaning of its own.
template <class Pointer>
Pointer AllBitsSet() {
    return reinterpret_cast<Pointer>(~std::uintptr_t{0});
}

}  // namespace zv
