// EatText: the movie importer of text. Its storage, and the pieces of its import engine:
//   descriptor_reader.cpp  reads characters, command tokens, values and time stamps,
//   text_commands.cpp      carries out a command,
//   text_samples.cpp       builds and adds a sample,
//   text_import.cpp        runs the import from set-up to clean-up.
#pragma once

#include "frame/host/text.h"
#include "frame/storage.h"

namespace zv::movie {

inline constexpr int32_t kUnknownEncoding = -1;

struct EatText : ComponentStorageHeader {
    Fixed trackWidth = 0;  // 0: automatic
    Fixed trackHeight = 0;
    TimeValue sampleDuration = 0;  // 0: the default
    TimeScale sampleTimeScale = 0;
    OwnedHandle sampleDescription;  // a TextSampleDescription in memory form
    OwnedHandle mediaFileAlias;
    OwnedHandle styleRuns;  // HostStyleRun records for the next sample
    TimeValue durationInMovieUnits = 0;
    CallbackPair<MovieProgressProc> progress;
    int32_t timeScale = 600;
    int32_t fractionWeight = 100;
    OwnedHandle keywordList;
    int32_t language = 0;
    HostRect textBox;
    HostRGB highlightColor{45000, 45000, 45000};
    int32_t scrollDelay = 0;
    int32_t highlightStart = 0;
    int32_t highlightEnd = 0;
    OwnedHandle karaokeData;                    // u32 count, then {u32 time, u16 first, u16 last}, native
    std::array<int16_t, 2> dropShadowOffset{};  // as a point: down, then across
    bool dialogSettingsFixed = false;
    bool useScrapStyles = false;
    bool relativeStamps = false;
    bool textBoxGiven = false;
    bool highlightGiven = false;
    bool dropOffsetGiven = false;
    bool dropTransparencyGiven = false;
    bool karaokeGiven = false;
    bool highlightOnlySample = false;
    bool highlightColorGiven = false;
    bool encodingFixed = false;  // the text was converted from a Unicode form
    bool encodingPending = false;
    int16_t dropShadowTransparency = 0;
    int32_t encoding = kUnknownEncoding;
    Handle textData = nullptr;  // the text being read; the caller's
    size_t readPosition = 0;
    size_t readEnd = 0;
    OwnedContainer hypertextContainer;
    uint32_t dataRangeStart = 0;
    uint32_t dataRangeEnd = 0xFFFFFFFF;
};

// Reading at the read position. Each answers false, leaving the position where it was, when what it looks
// for is not there.
bool ReadCharacter(EatText& self, uint8_t* out);
void PutBack(EatText& self);
// "{" and the characters up to ":" or "}", which is consumed; at most 50 characters are looked at.
bool ReadCommandToken(EatText& self, HostString* out);
// Up to one of `delimiters`, which is consumed; leading characters up to "!" are skipped.
HostString ReadValue(EatText& self, std::string_view delimiters);
int32_t ReadNumber(EatText& self, std::string_view delimiters);
// After "[": the stamp in units of `scale`; false when it is abandoned. `lineBreakAfter` tells whether a line
// break followed it.
bool ReadStamp(EatText& self, TimeScale scale, TimeValue* value, bool* lineBreakAfter);

// Carries out a command at a byte position of the sample's text; false when the token is no command.
Result EatTextInterpretCommand(EatText& self, std::string_view token, uint32_t position, bool* matched);

// The description held, made when there is none.
Result EnsureSampleDescription(EatText& self);
TextSampleDescription& HeldDescription(EatText& self);
Result MakeDefaultDescription(Handle* out);

Result EatTextImport(EatText& self, Handle text, Movie movie, Track target, Track* usedTrack,
                     TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags);
Result EatTextCreateTrack(EatText& self, Track* out, Movie movie, uint32_t flags, Fixed* maxHeight);

// Runs the header commands of a descriptor, leaving other text alone.
Result RunHeaderCommands(EatText& self, Handle text);

// Whether text in memory begins with the header command.
bool IsDescriptor(EatText& self, Handle text);

Result EatTextSettingsDialog(EatText& self, const FileSpec* file, Handle data, bool& cancelled);

// Import flags.
inline constexpr uint32_t kBelowPictureFlag = 2;
inline constexpr uint32_t kIntoTargetFlag = 4;
inline constexpr uint32_t kMadeTrackFlag = 1;

}  // namespace zv::movie
