// Result codes, and the two ways of dealing with one: TRY passes a failure up, Ignore drops it on purpose.
#pragma once

#include <cstdint>

namespace zv {

// Carries the outcome of a call as a 32-bit code, where zero is success and the named failures are
// negative. The named constants are plain values of one open type, so a code without a name here
// still travels unchanged. The attribute makes the compiler warn about a dropped result, so a
// caller handles it, returns it through TRY, or hands it to Ignore.
enum class [[nodiscard]] Result : std::int32_t{};

inline constexpr Result kOk{0};

// Arguments, memory and resources.
inline constexpr Result kBadParameter{-50};
inline constexpr Result kOutOfMemory{-108};
inline constexpr Result kUserCancelled{-128};
inline constexpr Result kResourceMissing{-192};
inline constexpr Result kItemMissing{-2026};
inline constexpr Result kBlockLocked{-30001};
inline constexpr Result kBadContainer{-30002};
inline constexpr Result kAtomSizeMismatch{-30003};

// Files and data references.
inline constexpr Result kEndOfData{-39};
inline constexpr Result kFileNotFound{-43};
inline constexpr Result kUnresolvedDataRef{-2000};
inline constexpr Result kNoDataHandler{-2003};
inline constexpr Result kPastOutputLimit{-2046};
inline constexpr Result kIOFailed{-30010};
inline constexpr Result kDiskFull{-30011};
inline constexpr Result kNoPermission{-30012};
inline constexpr Result kNotAFile{-30013};

// Components.
inline constexpr Result kComponentMissing{-1856};
inline constexpr Result kCannotOpenComponent{-2004};
// The literal does not fit a signed 32-bit integer, so braces alone would reject it as narrowing;
// the cast keeps the bits and gives -2147450878.
inline constexpr Result kBadSelector{static_cast<std::int32_t>(0x80008002)};
inline constexpr Result kBadInstance{-30020};

// Images.
inline constexpr Result kBadImageDesc{-2001};
inline constexpr Result kCodecFailed{-8960};
inline constexpr Result kNoCodec{-8961};
inline constexpr Result kNotAvailable{-8962};
inline constexpr Result kDataProcFailed{-8966};
inline constexpr Result kAborted{-8967};
inline constexpr Result kBadImageData{-8969};
inline constexpr Result kUnsupportedFeature{-8970};
inline constexpr Result kUnsupportedDepth{-8972};
inline constexpr Result kUnreadableFile{-11005};
inline constexpr Result kImageTooLarge{-30030};

// Movies.
inline constexpr Result kNoMedia{-2008};
inline constexpr Result kBadTrack{-2009};
inline constexpr Result kMediaNotInEdits{-2011};
inline constexpr Result kNoSampleAtTime{-2015};
inline constexpr Result kBadMediaType{-2018};
inline constexpr Result kBadExtraDataType{-2057};

constexpr void Ignore(Result) {}

// `result`, except that the one failure `harmless` counts as success.
constexpr Result Allow(Result harmless, Result result) {
    // Other failures pass through unchanged: Allow(kItemMissing, kDiskFull) is still kDiskFull.
    return result == harmless ? kOk : result;
}

// The outcome of two steps that both ran.
constexpr Result FirstFailure(Result earlier, Result later) {
    // C++ leaves the order in which arguments are evaluated open, so steps that must run in order
    // need their results stored first.
    return earlier != kOk ? earlier : later;
}

}  // namespace zv

// Evaluates its argument once. It is variadic so that commas in the expression, as in template
// arguments, do not split it, and the loop makes it one statement after an if. Inside a lambda the
// return leaves only the lambda.
#define TRY(...)                                                                           \
    do {                                                                                   \
        if (const ::zv::Result zvTried = (__VA_ARGS__); zvTried != ::zv::kOk) [[unlikely]] \
            return zvTried;                                                                \
    } while (false)
