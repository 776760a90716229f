// The reader's result codes, and the exception that carries one out of the compound-file layer.
#pragma once

#include "frame/host/result.h"

namespace zv::flashpix {

inline constexpr Result kNoSourceImage{-50000};
inline constexpr Result kBrokenFile{-50001};  // not a compound file, or its structure is broken
inline constexpr Result kBadCompression{-50002};
inline constexpr Result kMissing{-50004};    // a property, set, storage or stream, or reading it failed
inline constexpr Result kWrongSize{-50005};  // a table entry or a vector of the wrong size
inline constexpr Result kUnsupportedColour{-50006};
inline constexpr Result kJPEGFailed{-50007};
inline constexpr Result kBadTileSize{-50009};
inline constexpr Result kNoProfileStorage{-50010};
inline constexpr Result kSetMissing{-50011};
inline constexpr Result kPastData{-50013};  // a read past the data that the spooler has

// The compound file's own.
inline constexpr Result kNoSuchEntry{static_cast<int32_t>(0x80030002)};
inline constexpr Result kNullOut{static_cast<int32_t>(0x80030009)};
inline constexpr Result kNotAStream{static_cast<int32_t>(0x800300FC)};
inline constexpr Result kSectorBeyondTable{static_cast<int32_t>(0x80004005)};
inline constexpr Result kNoEntriesPerSector{4};
inline constexpr Result kStorageFailed{1};  // a read or seek past the end, a chain that ends early

constexpr bool IsReaderError(Result result) {
    const auto code = static_cast<int32_t>(result);
    return code >= -50015 && code <= -50000;
}

// Raised inside the compound-file layer and caught where it is entered: opening the file, a stream or a
// storage, and reading a stream.
struct CompoundFileError {
    Result code;
};

[[noreturn]] inline void Raise(Result code) {
    throw CompoundFileError{code};
}

inline void RaiseOnFailure(Result code) {
    if (code != kOk) Raise(code);
}

// Runs `work`, which may raise, and answers what it raised.
template <class Work>
Result Catching(Work work) {
    try {
        return work();
    } catch (const CompoundFileError& error) {
        return error.code;
    }
}

}  // namespace zv::flashpix
