// What one import keeps between the loop that reads the text and the builder that adds its samples.
#pragma once

#include "movie/eat_text.h"

namespace zv::movie {

struct TextImport {
    Movie movie = nullptr;
    Track track = nullptr;
    bool madeTrack = false;
    Media media = nullptr;
    ComponentInstance handler = kNoInstance;
    TimeValue mediaStart = 0;

    OwnedHandle buffer;  // the sample's text
    size_t length = 0;

    TimeValue defaultDuration = 0;  // in the medium's scale
    TimeValue total = 0;
    bool descriptor = false;
    bool stampsInUse = false;
    bool styleCommandSeen = false;
    bool wide = false;  // 16-bit plain text, read unit by unit

    HostRect box;
    bool autoBox = true;
    bool autoHeight = false;
    int32_t maxTextHeight = 0;
    Fixed maxHeight = 0;
    TimeValue lastSampleTime = -1;
    bool editsBegun = false;

    // As the set-up found them, for samples when no description is held.
    uint32_t displayFlags = 0;
    int32_t justification = 1;
    HostRGB background;
};

// Adds the collected text as a sample of `duration`; `stop` is set when the import is to end here.
Result EmitSample(EatText& self, TextImport& import, TimeValue duration, bool* stop);

}  // namespace zv::movie
