// Styled text records: text with its style runs, broken into lines of the destination's width.
#include "host/text/styled_text.h"

#include <vector>

#include "host/memory/records.h"
#include "host/text/fonts.h"

namespace zv {

// Holds text with its style runs and works out the height of each line when the text is wrapped to
// the destination's width. Runs are measured as they are set, which gives the heights that
// HostEditRecalc compares line by line. HostEditTextHeight only adds up what the last
// recalculation left, so HostEditRecalc has to follow a change of text, runs or width before the
// height is read. The runs either start at 0 and never go backwards, or there are none and the
// application font at size 12 is used.
struct StyledTextRecord {
    HostRect destination;
    HostRect view;
    OwnedHandle text;
    std::vector<HostStyleRun> runs;
    int32_t justification = 0;
    std::vector<int32_t> lineHeights;
};

namespace {

constexpr uint8_t kLineBreak = '\r';

// The run that holds a byte offset.
size_t RunAt(const StyledTextRecord& record, size_t offset) {
    // Of runs with equal starts the last one wins: for starts 0, 5, 5, 9 and offset 5 the result
    // is 2. Without runs the result is 0, which is no valid index, so callers test for that first.
    size_t index = 0;
    while (index + 1 < record.runs.size() && record.runs[index + 1].start <= offset) ++index;
    return index;
}

int32_t WidthOf(const StyledTextRecord& record, Bytes text, size_t offset) {
    if (record.runs.empty()) return host::TextWidth(kApplicationFont, 12, 0, text);
    const HostStyleRun& run = record.runs[RunAt(record, offset)];
    return host::TextWidth(run.font, run.size, run.face, text);
}

int32_t HeightOfLine(const StyledTextRecord& record, size_t from, size_t to) {
    if (record.runs.empty()) {
        // Has to name the same font and size that WidthOf falls back on, or widths and heights
        // would disagree.
        HostStyleRun run;
        run.font = kApplicationFont;
        run.size = 12;
        HostTextMeasureRun(&run);
        return run.lineHeight;
    }
    int32_t height = 0;
    // The tallest run that touches the line decides. With runs at 0, 6 and 12 of heights 14, 20
    // and 30, a line from 4 to 10 is 20 high.
    for (size_t i = RunAt(record, from);
         i < record.runs.size() && (i == RunAt(record, from) || record.runs[i].start < to); ++i) {
        height = std::max<int32_t>(height, record.runs[i].lineHeight);
    }
    return height;
}

}  // namespace

Result HostEditNew(const HostRect& destination, const HostRect& view, StyledText* out) {
    TRY(host::NewRecord(out));
    (*out)->destination = destination;
    (*out)->view = view;
    return kOk;
}

void HostEditDispose(StyledText record) {
    host::DeleteRecord(record);
}

Result HostEditSetText(StyledText record, Bytes text) {
    OwnedHandle copy;
    // Copied before the record changes, so a failure keeps the old text and its line heights.
    TRY(HostMemBlockFromBytes(text, copy.Out()));
    record->text = std::move(copy);
    record->lineHeights.clear();
    return kOk;
}

Bytes host::TextOf(StyledText record) {
    return ContentsOf(record->text);
}

Result HostEditSetStyleRuns(StyledText record, std::span<const HostStyleRun> runs) {
    // RunAt counts on this order and on a first run that covers offset 0. Equal starts are
    // allowed.
    if (runs.empty() || runs.front().start != 0) return kBadParameter;
    for (size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].start < runs[i - 1].start) return kBadParameter;
    }
    record->runs.assign(runs.begin(), runs.end());
    for (HostStyleRun& run : record->runs) HostTextMeasureRun(&run);
    return kOk;
}

// The span looks into the record's own vector, so it is good only until the runs are set again or
// the record is disposed of.
std::span<const HostStyleRun> HostEditGetStyleRuns(StyledText record) {
    return record->runs;
}

void HostEditSetJustification(StyledText record, int32_t justification) {
    record->justification = justification;
}

int32_t host::JustificationOf(StyledText record) {
    return record->justification;
}

void HostEditRecalc(StyledText record) {
    const Bytes text = ContentsOf(record->text);
    const int32_t width = std::max(record->destination.Width(), 1);
    record->lineHeights.clear();
    size_t lineStart = 0;
    while (true) {
        size_t end = lineStart;
        size_t lastSpace = 0;
        int32_t used = 0;
        while (end < text.size() && text[end] != kLineBreak) {
            used += WidthOf(*record, text.subspan(end, 1), end);
            // The first byte of a line is taken however wide it is; otherwise the line would stay
            // empty and the outer loop would never end.
            if (used > width && end > lineStart) break;
            if (text[end] == ' ') lastSpace = end + 1;
            ++end;
        }
        const bool wrapped = end < text.size() && text[end] != kLineBreak;
        // Wraps after the last space, if the line has one. With "ab cd" and room for four equal
        // characters, end stops at 4 and lastSpace is 3, so the next line starts at "cd". A longer
        // word is cut where it overflows.
        if (wrapped && lastSpace > lineStart) end = lastSpace;
        // An empty line still covers one byte, so it gets the height of the run there; empty text
        // counts as one line.
        record->lineHeights.push_back(HeightOfLine(*record, lineStart, std::max(end, lineStart + 1)));
        if (end >= text.size()) break;
        // A line break is skipped, but the byte at which a line wrapped belongs to the next line.
        lineStart = wrapped ? end : end + 1;
        // A break at the end of the text adds no line: "a" and a break make one line.
        if (lineStart >= text.size()) break;
    }
}

int32_t HostEditTextHeight(StyledText record) {
    int64_t height = 0;
    for (const int32_t line : record->lineHeights) height += line;
    return static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
}

}  // namespace zv
