// Integers in a stated byte order, at any alignment. The caller has checked that the bytes are there.
#pragma once

#include <bit>
#include <concepts>
#include <cstring>

#include "frame/host/types.h"

namespace zv {

// The builtins work on unsigned values, and the cast restores a signed T. As uint16_t, 0x1234
// becomes 0x3412.
template <std::integral T>
constexpr T SwapBytes(T value) {
    if constexpr (sizeof(T) == 1) return value;
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
}

// The copy through memcpy is what permits any alignment; reading through a cast pointer would not
// be valid C++.
template <std::integral T>
T Load(const uint8_t* bytes, std::endian order) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return order == std::endian::native ? value : SwapBytes(value);
}

// `value` is the function's own copy, so swapping it leaves the caller's variable alone.
template <std::integral T>
void Store(uint8_t* bytes, T value, std::endian order) {
    if (order != std::endian::native) value = SwapBytes(value);
    std::memcpy(bytes, &value, sizeof value);
}

// The bytes 12 34 (hex) give 0x1234 as uint16_t, whatever the machine's own order.
template <std::integral T>
T LoadBig(const uint8_t* bytes) {
    return Load<T>(bytes, std::endian::big);
}

// Here the same bytes 12 34 give 0x3412.
template <std::integral T>
T LoadLittle(const uint8_t* bytes) {
    return Load<T>(bytes, std::endian::little);
}

template <std::integral T>
void StoreBig(uint8_t* bytes, T value) {
    Store(bytes, value, std::endian::big);
}

template <std::integral T>
void StoreLittle(uint8_t* bytes, T value) {
    Store(bytes, value, std::endian::little);
}

}  // namespace zv
