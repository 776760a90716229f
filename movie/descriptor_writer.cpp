/*
 * Builds the commands and time stamps of a text descriptor and sends their bytes to the output.
 * The command functions assemble their text piece by piece through Put, which ends in
 * SpitTextWriteBytes: that appends to a memory handle, writes straight to the file, or collects in
 * a buffer that SpitTextFlush empties. Write errors are not returned but gathered in
 * output.firstError, so a caller has to look there after its last write. Buffered bytes stay in
 * memory until a flush, so one has to follow the last command.
 */
#include "movie/descriptor_writer.h"

#include <cstring>
#include <string>

#include "frame/host/data.h"
#include "movie/keywords.h"

namespace zv::movie {

void SpitTextFlush(SpitText& self, TextOutput& output) {
    if (self.bufferFill == 0 || output.file == kNoInstance) return;
    const Result written = Call(output.file, data_handler::WriteAt, self.outputBuffer->data, output.position,
                                static_cast<uint32_t>(self.bufferFill));
    // The position advances and the buffer empties even after a failed write; the failure lives on
    // in firstError.
    output.firstError = FirstFailure(output.firstError, written);
    output.position += static_cast<uint32_t>(self.bufferFill);
    self.bufferFill = 0;
}

void SpitTextWriteBytes(SpitText& self, TextOutput& output, Bytes bytes) {
    // A memory handle takes precedence: the bytes are appended unconverted, and neither the buffer
    // nor the position is touched.
    if (output.handle) {
        output.firstError = FirstFailure(output.firstError, HostMemAppendBytes(output.handle, bytes));
        return;
    }
    if (!self.outputBuffer) {
        output.firstError =
            FirstFailure(output.firstError, Call(output.file, data_handler::WriteAt, bytes.data(),
                                                 output.position, static_cast<uint32_t>(bytes.size())));
        output.position += static_cast<uint32_t>(bytes.size());
        return;
    }
    const size_t capacity = self.bufferCapacity;
    while (!bytes.empty()) {
        // A pass takes at most half of the free room, so text that doubles in HostStrCopyText
        // still fits. With a capacity of 1000 and 400 filled, 299 bytes go straight in, while 300
        // cause a flush first.
        size_t half = (capacity - self.bufferFill) / 2;
        if (bytes.size() >= half || half == 0) {
            SpitTextFlush(self, output);
            half = capacity / 2;
        }
        const size_t chunk = std::min(bytes.size(), half);
        const MutableBytes free = ContentsOf(self.outputBuffer).subspan(self.bufferFill);
        size_t consumed = chunk, produced = chunk;
        if (self.currentEncoding != 0) {
            std::memcpy(free.data(), bytes.data(), chunk);
        } else {
            // The copy may take and give different byte counts, so the input advances by consumed
            // and the buffer by produced.
            HostStrCopyText(bytes.first(chunk), free, &consumed, &produced);
        }
        self.bufferFill += produced;
        bytes = bytes.subspan(consumed);
    }
}

void Put(DescriptorWriter& e, std::string_view text) {
    SpitTextWriteBytes(*e.self, *e.output, BytesOf(text));
}

void PutKeyword(DescriptorWriter& e, int entry, bool withBrace) {
    Put(e, TextDescriptorKeyword(e.self->keywordList, entry, withBrace).View());
}

void Command(DescriptorWriter& e, int entry) {
    PutKeyword(e, entry);
    Put(e, "}");
}

void Command(DescriptorWriter& e, int entry, std::string_view value) {
    PutKeyword(e, entry);
    Put(e, ":");
    Put(e, value);
    Put(e, "}");
}

void NumberCommand(DescriptorWriter& e, int entry, int32_t value) {
    Command(e, entry, HostStrFromNumber(value).View());
}

void ListCommand(DescriptorWriter& e, int entry, std::initializer_list<int32_t> values) {
    PutKeyword(e, entry);
    Put(e, ":");
    const char* separator = " ";
    for (const int32_t value : values) {
        Put(e, separator);
        Put(e, HostStrFromNumber(value).View());
        separator = ", ";
    }
    Put(e, "}");
}

void ColorCommand(DescriptorWriter& e, int entry, const HostRGB& color) {
    ListCommand(e, entry, {color.red, color.green, color.blue});
}

void WordCommand(DescriptorWriter& e, int entry, int word) {
    Command(e, entry, TextDescriptorKeyword(e.self->keywordList, word, false).View());
}

// "[hh:mm:ss.f]": whole seconds, then the rest in the output's scale with as many digits as it needs. The
// hour's tens are one character however many they are. A time that no character counts is refused, and so is
// one whose character would be the "]" that ends a stamp, which no reader could read back.
Result PutStamp(DescriptorWriter& e, TimeValue time) {
    const TimeValue seconds = time / e.mediaScale;
    const TimeValue tens = seconds / 36000;
    // 45 tens, which is 450 hours, would give character 93, the "]"; 207 tens give 255, the last
    // that a byte holds.
    if (time < 0 || tens > UINT8_MAX - '0' || tens == ']' - '0') return kBadParameter;
    TimeValue rest = 0;
    // A time of 1500 at a media scale of 600 is 2 seconds and 300 units, which an output scale of
    // 1000 turns into 500: "[00:00:02.500]".
    TRY(HostTimeConvertScale(time - seconds * e.mediaScale, e.mediaScale, e.outputScale, &rest));
    const int digits = e.outputScale <= 10 ? 1 : e.outputScale <= 100 ? 2 : e.outputScale <= 1000 ? 3 : 4;
    std::string stamp = "[";
    const auto digit = [&](int64_t value) { stamp += static_cast<char>('0' + value); };
    digit(tens);
    digit(seconds % 36000 / 3600);
    stamp += ':';
    digit(seconds % 3600 / 600);
    digit(seconds % 600 / 60);
    stamp += ':';
    digit(seconds % 60 / 10);
    digit(seconds % 10);
    stamp += '.';
    std::string fraction(HostStrFromNumber(static_cast<int32_t>(rest)).View());
    // ReadStamp weighs a digit by its place, so 5 units at a scale of 30 must be written as "05".
    if (fraction.size() < static_cast<size_t>(digits)) fraction.insert(0, digits - fraction.size(), '0');
    stamp += fraction.substr(0, digits);
    stamp += ']';
    Put(e, stamp);
    return kOk;
}

}  // namespace zv::movie
