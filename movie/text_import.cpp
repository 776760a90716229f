// The import engine: sets up the text and the track, reads the text sample by sample, and ends by inserting
// the new media into the track.
#include "movie/text_import.h"

#include <cstring>

#include "frame/text_records.h"
#include "movie/keywords.h"

namespace zv::movie {
namespace {

constexpr size_t kBufferStep = 1024;
// The buffer grows from 1024 in steps of 1024, so 31744 is the first size above this limit. A line
// of single bytes is therefore cut at 31743 bytes.
constexpr size_t kLineLimit = 31743;
constexpr size_t kStampedLimit = 32768;
constexpr uint8_t kLineBreak = '\r';
constexpr uint8_t kLineFeed = '\n';
constexpr int16_t kProgressStart = 0;
constexpr int16_t kProgressUpdate = 1;
constexpr int16_t kProgressDone = 2;
constexpr int16_t kImportOperation = 11;

// The smaller of the two lengths is used, because readEnd can lie below the block's size once line
// ends have been shortened.
MutableBytes Text(const EatText& self) {
    return ContentsOf(self.textData).first(std::min(self.readEnd, HostMemBlockSize(self.textData)));
}

// Every CR LF loses its LF, and every other LF becomes CR: bytewise, or unit by unit in 16-bit text.
void NormaliseLineEnds(EatText& self, bool wide, bool littleEndian) {
    // The text is compacted in place and the block keeps its size; readEnd alone marks the new
    // end. `kept` never passes `at`, so no unread unit is overwritten. For example "a CR LF b LF
    // c", 6 units, becomes "a CR b CR c", 5 units.
    const MutableBytes text = Text(self);
    const size_t unit = wide ? 2 : 1;
    const auto code = [&](size_t at) -> uint16_t {
        if (!wide) return text[at];
        return littleEndian ? static_cast<uint16_t>(text[at] | text[at + 1] << 8)
                            : static_cast<uint16_t>(text[at] << 8 | text[at + 1]);
    };
    size_t kept = 0;
    uint16_t previous = 0;
    for (size_t at = 0; at + unit <= text.size(); at += unit) {
        const uint16_t c = code(at);
        if (c == kLineFeed && previous == kLineBreak) {
            // Remembering the dropped LF keeps blank lines: in CR LF LF the second LF follows an
            // LF, not a CR, and so becomes a CR of its own.
            previous = c;
            continue;
        }
        std::memmove(text.data() + kept, text.data() + at, unit);
        if (c == kLineFeed) {
            if (wide) {
                // The other byte of a 16-bit LF is already zero, so writing the low byte is
                // enough.
                text[kept + (littleEndian ? 0 : 1)] = kLineBreak;
            } else {
                text[kept] = kLineBreak;
            }
        }
        kept += unit;
        previous = c;
    }
    // An odd last byte is no full unit, and the loop leaves it out. It is carried along behind the
    // shortened text.
    if (wide && text.size() % 2 != 0) text[kept++] = text.back();
    self.readEnd = kept;
}

Result Grow(TextImport& import) {
    return HostMemSetBlockSize(import.buffer, HostMemBlockSize(import.buffer) + kBufferStep);
}

Result AppendByte(TextImport& import, uint8_t c) {
    // import.length counts the bytes in use and the block may be larger, so growth is needed just
    // when the two meet.
    if (import.length >= HostMemBlockSize(import.buffer)) TRY(Grow(import));
    import.buffer->data[import.length++] = c;
    return kOk;
}

// The callback is optional. Its result goes back to the caller, so during the import an error from
// it ends the work. The fraction is 0 except for updates, and an empty text also gives 0, which
// avoids a division by zero.
Result Progress(EatText& self, const TextImport& import, int16_t message) {
    if (!self.progress) return kOk;
    const Fixed fraction = message == kProgressUpdate && self.readEnd != 0
                               ? HostFixFromRatio(self.readPosition, self.readEnd)
                               : 0;
    return self.progress(import.movie, message, kImportOperation, fraction);
}

// Without stamps a sample is a line. In 16-bit text the line break is a unit.
Result CollectLine(EatText& self, TextImport& import) {
    const bool littleEndian = self.encoding == static_cast<int32_t>(kUnicodeLittleEndian);
    uint8_t c = 0;
    while (ReadCharacter(self, &c)) {
        if (import.wide) {
            uint8_t second = 0;
            if (!ReadCharacter(self, &second)) break;
            const uint16_t unit = littleEndian ? static_cast<uint16_t>(c | second << 8)
                                               : static_cast<uint16_t>(c << 8 | second);
            // The comparison needs the whole unit: a unit such as 0x0D41 contains the byte 0x0D
            // without being a line break.
            if (unit == kLineBreak) break;
            TRY(AppendByte(import, c));
            TRY(AppendByte(import, second));
        } else {
            if (c == kLineBreak) {
                // An LF after the CR belongs to the same break and is swallowed. Any other
                // character starts the next line and is put back; at the end of the text there is
                // nothing to put back.
                if (ReadCharacter(self, &c) && c != kLineFeed) PutBack(self);
                break;
            }
            TRY(AppendByte(import, c));
        }
        // A line that outgrows the record is cut, and the rest starts the next sample.
        if (import.length + 1 >= HostMemBlockSize(import.buffer) &&
            HostMemBlockSize(import.buffer) > kLineLimit)
            break;
    }
    return kOk;
}

// The stamp after "[", which was just read. False when it was abandoned, its characters then being text.
Result HandleStamp(EatText& self, TextImport& import, TimeValue* duration, bool* ended) {
    *ended = false;
    // The bracket has been read already, so its own position is one back. An abandoned stamp is
    // copied from there, bracket included.
    const size_t start = self.readPosition - 1;
    TimeValue value = 0;
    bool lineBreakAfter = false;
    if (!ReadStamp(self, HostMediaTimeScale(import.media), &value, &lineBreakAfter)) {
        for (size_t at = start; at < self.readPosition; ++at) TRY(AppendByte(import, Text(self)[at]));
        return kOk;
    }
    // For a stamp on a line of its own, the break in front of it separates text from stamp and is
    // no part of the sample. The text "Hello", a break, the stamp and a break give the sample
    // "Hello".
    if (lineBreakAfter && import.length > 0 && import.buffer->data[import.length - 1] == kLineBreak) {
        --import.length;
        if (import.length > 0 && import.buffer->data[import.length - 1] == kLineFeed) --import.length;
    }
    // An absolute stamp is a time since the start, so the time already used is taken off: 900 with
    // a total of 600 gives 300, while a relative 900 stays 900. The 64-bit subtraction cannot
    // overflow. A length of 0 does not end the sample, and collecting goes on.
    const int64_t length = self.relativeStamps ? int64_t{value} : int64_t{value} - import.total;
    // A stamp before the time already reached cannot end a sample.
    if (length < 0) return kBadParameter;
    *duration = static_cast<TimeValue>(length);
    *ended = length != 0;
    return kOk;
}

// With stamps a sample runs to the stamp that gives it a duration; commands in it take effect where they
// stand. `complete` is false when the text ends first.
Result CollectStamped(EatText& self, TextImport& import, TimeValue* duration, bool* complete) {
    *complete = false;
    uint8_t c = 0;
    while (ReadCharacter(self, &c)) {
        if (c == '[') {
            bool ended = false;
            TRY(HandleStamp(self, import, duration, &ended));
            if (ended) {
                *complete = true;
                return kOk;
            }
        } else if (c == '{') {
            PutBack(self);
            // Taken after the put-back, so this is the position of the brace itself.
            const size_t brace = self.readPosition;
            HostString token;
            bool matched = false;
            if (ReadCommandToken(self, &token)) {
                import.styleCommandSeen = true;
                // The current length is passed as the position, so a style run or link begins at
                // the next character collected.
                TRY(EatTextInterpretCommand(self, token.View(), static_cast<uint32_t>(import.length),
                                            &matched));
            }
            if (!matched) {
                // An unknown command is text. Reading resumes behind the brace, and the brace is
                // appended by hand; resuming on it would find the same command for ever.
                self.readPosition = brace + 1;
                TRY(AppendByte(import, c));
            }
        } else {
            TRY(AppendByte(import, c));
        }
        // The buffer grows while 50 bytes are still free: one of 1024 bytes grows at length 974.
        // At 32768 bytes another step would break the limit, so reaching length 32718 fails the
        // import.
        if (import.length + 50 >= HostMemBlockSize(import.buffer)) {
            // A stamped sample may not outgrow what a sample can hold.
            if (HostMemBlockSize(import.buffer) + kBufferStep > kStampedLimit) return kBadParameter;
            TRY(Grow(import));
        }
    }
    return kOk;
}

// The first pass of a descriptor: a leading stamp gives a blank interval, a command is carried out, anything
// else is text.
Result FirstPass(EatText& self, TextImport& import, bool* stop) {
    *stop = false;
    // Cleared before the command below is carried out, since that command may set it.
    self.highlightOnlySample = false;
    uint8_t c = 0;
    // The line break after the header is not text.
    if (ReadCharacter(self, &c) && c != kLineBreak) PutBack(self);
    if (!ReadCharacter(self, &c)) return kOk;
    if (c == '{') {
        PutBack(self);
        const size_t brace = self.readPosition;
        HostString token;
        bool matched = false;
        if (ReadCommandToken(self, &token)) TRY(EatTextInterpretCommand(self, token.View(), 0, &matched));
        // Here the position goes back to the brace itself, and nothing is appended: the collector
        // that runs next reads it as text.
        if (!matched) self.readPosition = brace;
        return kOk;
    }
    if (c == '[') {
        const size_t start = self.readPosition - 1;
        TimeValue value = 0;
        bool lineBreakAfter = false;
        if (!ReadStamp(self, HostMediaTimeScale(import.media), &value, &lineBreakAfter)) {
            // The bracket is appended by hand and reading resumes right behind it, so the rest of
            // the abandoned stamp is read again as text.
            self.readPosition = start + 1;
            return AppendByte(import, c);
        }
        import.stampsInUse = true;
        if (value < 0) return kBadParameter;
        // The sample is emitted before any text is collected, which makes it the blank interval. A
        // stamp of zero emits nothing, but it has still switched the import to stamps.
        if (value != 0) TRY(EmitSample(self, import, value, stop));
        return kOk;
    }
    PutBack(self);
    return kOk;
}

// Alternates between collecting and emitting until the text or EmitSample's `stop` ends it. `stop`
// is no error: the function returns kOk, and Finish still inserts what was added.
Result SampleLoop(EatText& self, TextImport& import) {
    bool firstPass = import.descriptor;
    bool stop = false;
    // The condition is tested at the end, so even an empty text goes through the body once.
    do {
        if (firstPass) {
            firstPass = false;
            TRY(FirstPass(self, import, &stop));
            if (stop) return kOk;
        }
        // CollectLine leaves this default as it is, while CollectStamped replaces it with the time
        // from the stamp.
        TimeValue duration = import.defaultDuration;
        if (import.stampsInUse) {
            bool complete = false;
            TRY(CollectStamped(self, import, &duration, &complete));
            if (!complete) return kOk;  // text after the last stamp has no duration
        } else {
            TRY(CollectLine(self, import));
        }
        TRY(EmitSample(self, import, duration, &stop));
        if (stop) return kOk;
        TRY(Progress(self, import, kProgressUpdate));
    } while (self.readPosition < self.readEnd);
    return kOk;
}

Result SetUpText(EatText& self, TextImport& import, Handle text) {
    TRY(HostMemNewBlock(kBufferStep, import.buffer.Out()));
    self.textData = text;
    self.readPosition = 0;
    self.readEnd = HostMemBlockSize(text);
    import.descriptor = IsDescriptor(self, text);
    // With no encoding chosen, the first two bytes of plain text decide: FF FE means
    // little-endian, FE FF big-endian, and anything else, including a shorter text, Roman. A
    // descriptor is left undecided here, since its header may still name an encoding.
    if (!import.descriptor && self.encoding == kUnknownEncoding) {
        const Bytes start = ContentsOf(text);
        const bool little = start.size() >= 2 && start[0] == 0xFF && start[1] == 0xFE;
        const bool big = start.size() >= 2 && start[0] == 0xFE && start[1] == 0xFF;
        self.encoding = static_cast<int32_t>(little ? kUnicodeLittleEndian
                                             : big  ? kUnicodeEncoding
                                                    : kRomanEncoding);
        self.encodingPending = true;
    }
    // A descriptor is read byte by byte, whatever it declares; plain text in a 16-bit encoding unit by unit.
    import.wide = !import.descriptor && self.encoding != kRomanEncoding && self.encoding != kUnknownEncoding;
    // This has to follow the choice of encoding, because unit size and byte order decide what a
    // line end looks like.
    NormaliseLineEnds(self, import.wide, self.encoding == static_cast<int32_t>(kUnicodeLittleEndian));
    self.readPosition = 0;
    if (import.descriptor) {
        HostString token;
        // Header commands run before any text exists, hence position 0. An unknown one is passed
        // over, as `matched` is not looked at here.
        while (ReadCommandToken(self, &token)) {
            bool matched = false;
            TRY(EatTextInterpretCommand(self, token.View(), 0, &matched));
        }
        if (self.encoding == kUnknownEncoding) self.encoding = kRomanEncoding;
    }
    return kOk;
}

Result SetUpTrack(EatText& self, TextImport& import, Track target, uint32_t flags, uint32_t* outFlags) {
    if (flags & kIntoTargetFlag) {
        import.track = target;
        import.autoBox = false;
    } else {
        import.autoHeight = self.trackHeight == 0;
        const Fixed wanted = self.trackHeight;
        // EatTextCreateTrack reads the height from self, so an unset height is replaced by 48 for
        // the duration of the call. The old value is restored before the result is checked, so a
        // failure cannot leave the 48 behind.
        if (wanted == 0) self.trackHeight = 48 << 16;
        const Result made = EatTextCreateTrack(self, &import.track, import.movie, flags, &import.maxHeight);
        self.trackHeight = wanted;
        import.madeTrack = import.track != nullptr;
        // madeTrack is recorded before this can return, so that EatTextImport also disposes of a
        // track whose creation failed partway.
        TRY(made);
        StoreIfWanted(outFlags, *outFlags | kMadeTrackFlag);
    }
    Fixed width = 0, height = 0;
    // Dimensions have their whole part in the upper 16 bits, hence the shifts below.
    HostTrackGetDimensions(import.track, &width, &height);
    import.box = HostRect::OfSize(width >> 16, height >> 16);
    import.maxTextHeight = height >> 16;
    // Settings in the held description take precedence, and a box that is not empty also turns
    // automatic fitting off.
    if (const TextSampleDescription* held = TextDescriptionOf(self.sampleDescription)) {
        import.displayFlags = held->displayFlags;
        import.justification = held->justification;
        import.background = held->background;
        if (!held->defaultBox.IsEmpty()) {
            import.box = held->defaultBox;
            import.autoBox = false;
        }
    }
    import.media = HostTrackGetMedia(import.track);
    if (!import.media) return kNoMedia;
    TRY(HostMediaGetHandler(import.media, &import.handler));
    // DefaultDuration worked in the movie's scale, but samples are timed in the media's: 1200 at
    // 600 per second becomes 2000 at 1000 per second.
    TRY(HostTimeConvertScale(import.defaultDuration, HostMovieTimeScale(import.movie),
                             HostMediaTimeScale(import.media), &import.defaultDuration));
    TRY(HostMediaBeginEdits(import.media));
    import.editsBegun = true;
    // The media's duration is noted next, before the first sample is added. Finish and FitFirstBox
    // use it as the place where the new samples begin.
    TRY(Progress(self, import, kProgressStart));
    import.mediaStart = HostMediaDuration(import.media);
    return kOk;
}

// The first new sample's description gets the box that the text needed.
Result FitFirstBox(EatText& self, TextImport& import) {
    const TextSampleDescription* held = TextDescriptionOf(self.sampleDescription);
    const uint32_t flags = held ? held->displayFlags : import.displayFlags;
    // With a total of 0 no time was added, so there is no new sample at mediaStart to fetch a
    // description from.
    if (!import.autoBox || !(import.autoHeight || (flags & 4)) || import.total == 0) return kOk;
    OwnedHandle description;
    TRY(HostMemNewBlock(0, description.Out()));
    MediaSampleInfo first;
    TRY(HostMediaGetSample(import.media, import.mediaStart, nullptr, description, &first));
    if (!TextDescriptionOf(description)) return kOk;
    auto& fields = *reinterpret_cast<TextSampleDescription*>(description->data);
    fields.defaultBox.top = import.box.top;
    fields.defaultBox.left = import.box.left;
    // The fitted box ends 2 below the tallest text: a height of 46 gives a bottom of 48. The cap
    // keeps the sum within 16 bits.
    fields.defaultBox.bottom = static_cast<int16_t>(std::min(import.maxTextHeight + 2, 32767));
    return HostMediaSetDescription(import.media, first.descriptionIndex, description);
}

Result Finish(EatText& self, TextImport& import, TimeValue atTime, TimeValue* addedDuration, uint32_t flags,
              uint32_t* outFlags) {
    // Measuring from the later of track end and insertion time leaves a gap out of the result. If
    // the track ended at 600, the insertion is at 1000 and the track then ends at 1200, the added
    // duration is 200, not 600.
    const TimeValue before = std::max(HostTrackDuration(import.track), atTime);
    TRY(HostTrackInsertMedia(import.track, atTime, import.mediaStart, import.total, kFixedOne));
    TimeValue added = HostTrackDuration(import.track) - before;
    if (flags & kBelowPictureFlag) {
        StoreIfWanted(outFlags, *outFlags | kBelowPictureFlag);
        // A duration asked for in movie units is reported as it stands, in place of the measured
        // one.
        if (self.durationInMovieUnits != 0) added = self.durationInMovieUnits;
    }
    StoreIfWanted(addedDuration, added);
    TRY(FitFirstBox(self, import));
    HostMediaSetLanguage(import.media, static_cast<int16_t>(self.language));
    return kOk;
}

// In the movie's time scale.
Result DefaultDuration(const EatText& self, Movie movie, TimeValue* out) {
    const TimeScale movieScale = HostMovieTimeScale(movie);
    *out = self.durationInMovieUnits;
    // An explicit duration is already in movie units and needs no conversion. With nothing set, a
    // movie scale of 600 gives 1200 units, which is two seconds.
    if (self.durationInMovieUnits != 0) return kOk;
    const TimeValue duration = self.sampleDuration != 0 ? self.sampleDuration : 2 * TimeValue{movieScale};
    const TimeScale scale = self.sampleTimeScale != 0 ? self.sampleTimeScale : movieScale;
    return HostTimeConvertScale(duration, scale, movieScale, out);
}

}  // namespace

// Lends `text` to the shared reading state, carries out the commands at its start and puts the old
// state back. Any other text is left alone and gives kOk.
Result RunHeaderCommands(EatText& self, Handle text) {
    if (!IsDescriptor(self, text)) return kOk;
    const Handle held = std::exchange(self.textData, text);
    const size_t position = std::exchange(self.readPosition, 0);
    const size_t end = std::exchange(self.readEnd, HostMemBlockSize(text));
    Result result = kOk;
    HostString token;
    while (result == kOk && ReadCommandToken(self, &token)) {
        bool matched = false;
        // The result is kept instead of returned at once, because an early return would skip the
        // restoring below.
        result = EatTextInterpretCommand(self, token.View(), 0, &matched);
    }
    self.textData = held;
    self.readPosition = position;
    self.readEnd = end;
    return result;
}

// A descriptor is a text whose first command is the header word. The test borrows the reading
// state and restores it, so it can run in the middle of other work.
bool IsDescriptor(EatText& self, Handle text) {
    const Handle held = std::exchange(self.textData, text);
    const size_t position = std::exchange(self.readPosition, 0);
    const size_t end = std::exchange(self.readEnd, HostMemBlockSize(text));
    HostString token;
    const bool descriptor =
        ReadCommandToken(self, &token) && MatchesKeyword(self.keywordList, token.View(), kHeaderWord, true);
    self.textData = held;
    self.readPosition = position;
    self.readEnd = end;
    return descriptor;
}

// Runs four stages in order: text, track, samples, and the insertion into the track. Each stage
// relies on what the one before left in `import`, and an error skips the rest.
Result EatTextImport(EatText& self, Handle text, Movie movie, Track target, Track* usedTrack,
                     TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    // Results are cleared before the checks, so a refused call leaves no old values with the
    // caller.
    StoreIfWanted(usedTrack, nullptr);
    StoreIfWanted(outFlags, 0);
    StoreIfWanted(addedDuration, 0);
    if (!movie || !text || atTime < 0) return kBadParameter;
    // Importing into an existing track needs text media there; a track made by the import itself
    // is not tested.
    if ((flags & kIntoTargetFlag) && HostMediaGetType(HostTrackGetMedia(target)) != kTextMediaType)
        return kBadTrack;

    TextImport import;
    import.movie = movie;
    TRY(DefaultDuration(self, movie, &import.defaultDuration));
    // Runs on leaving the function, on success and on failure alike, and after the disposal below.
    // It therefore goes by what `import` holds at that point. Errors from it are dropped, so they
    // cannot replace the result of the import.
    const AtScopeExit cleanUp([&] {
        if (import.editsBegun) Ignore(HostMediaEndEdits(import.media));
        if (import.media) Ignore(Progress(self, import, kProgressDone));
        if (import.styleCommandSeen) self.styleRuns.Reset();
        self.textData = nullptr;
        self.readPosition = self.readEnd = 0;
    });
    // From here on errors are collected rather than returned with TRY, because the disposal of a
    // new track has to come first.
    Result result = SetUpText(self, import, text);
    if (result == kOk) result = SetUpTrack(self, import, target, flags, outFlags);
    if (result == kOk) result = SampleLoop(self, import);
    if (result == kOk) result = Finish(self, import, atTime, addedDuration, flags, outFlags);
    // A failed import removes the track it made, but never one supplied by the caller. Media and
    // edit flag are cleared with it, or the clean-up would end edits on media that went away with
    // the track.
    if (result != kOk && import.madeTrack) {
        HostMovieDisposeTrack(import.track);
        import.track = nullptr;
        import.media = nullptr;
        import.editsBegun = false;
    }
    StoreIfWanted(usedTrack, import.track);
    return result;
}

}  // namespace zv::movie
