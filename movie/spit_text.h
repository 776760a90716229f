// SpitText: the movie exporter that writes a text track as plain lines or as a text descriptor.
#pragma once

#include "frame/host/text.h"
#include "frame/storage.h"

namespace zv {

// What the last export found in its sample, for a caller that wants the sample's settings.
struct SpitTextOptions {
    uint32_t displayFlags = 0;
    int32_t justification = 0;
    HostRGB background;
    HostRect defaultBox;
    int16_t highlightStart = -1;
    int16_t highlightEnd = -1;
    HostRGB highlightColor;
    uint8_t highlightColorPresent = 0;
    uint8_t reserved = 0;
    uint32_t scrollDelay = 0;
    std::array<int16_t, 2> dropShadowOffset{6, 6};
    int16_t dropShadowTransparency = 127;
};

}  // namespace zv

namespace zv::movie {

// The time-stamp modes.
enum StampMode : uint32_t { kTextOnly = 0, kAbsoluteStamps = 1, kRelativeStamps = 2 };

struct SpitText : ComponentStorageHeader {
    SpitTextOptions optionsRecord;
    OwnedHandle styleScratch;      // the sample being written
    uint32_t outputTimeScale = 0;  // 0: the medium's
    bool textOnly = true;
    bool relativeStamps = false;
    OwnedHandle keywordList;
    uint32_t currentEncoding = 0;
    size_t bufferCapacity = 1024;
    size_t bufferFill = 0;
    OwnedHandle outputBuffer;
};

// Where the export goes: lines into a handle, or the buffered writer into a data handler.
struct TextOutput {
    Handle handle = nullptr;
    ComponentInstance file = kNoInstance;
    uint32_t position = 0;  // in the file
    Result firstError = kOk;
};

Result SpitTextExport(SpitText& self, TextOutput& output, Movie movie, Track track, TimeValue start,
                      TimeValue duration);
// Through the buffer: each call keeps the first failure of any write in `output`.
void SpitTextWriteBytes(SpitText& self, TextOutput& output, Bytes bytes);
void SpitTextFlush(SpitText& self, TextOutput& output);

Result SpitTextSettingsDialog(SpitText& self, Movie movie, Track track, TimeValue start, TimeValue duration,
                              bool& cancelled);

// The track to export: the given one, or the movie's first text track.
Result FindTextTrack(Movie movie, Track given, Track* out, Media* media);

inline constexpr uint32_t kLargestOutputScale = 10000;

}  // namespace zv::movie
