// The stored forms of the records of text media: style runs, 'styl' blocks and text sample descriptions,
// big-endian and field by field.
#pragma once

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/host/text.h"

namespace zv {

inline constexpr size_t kStoredStyleRunSize = 20;
// Of a description without its name.
inline constexpr size_t kStoredTextDescriptionSize = 59;

inline HostStyleRun ReadStyleRun(ByteReader& reader) {
    HostStyleRun run;
    run.start = reader.U32();
    run.lineHeight = reader.I16();
    run.ascent = reader.I16();
    run.font = reader.I16();
    run.face = reader.U8();
    run.pad = reader.U8();
    run.size = reader.I16();
    run.color = reader.RGB();
    return run;
}

template <size_t Capacity>
void WriteStyleRun(FieldWriter<Capacity>& writer, const HostStyleRun& run) {
    writer.U32(run.start).U16(run.lineHeight).U16(run.ascent).U16(run.font).U8(run.face).U8(run.pad);
    writer.U16(run.size).RGB(run.color);
}

// A 'styl' block: an i16 count, then the runs. kBadParameter when the count and the size disagree.
Result ReadStyleBlock(Bytes block, std::span<HostStyleRun> runs, size_t* count);
Result AppendStyleBlock(Handle destination, std::span<const HostStyleRun> runs);

// The atoms that follow a sample's text: a u32 size that counts the 8-byte header, the type, then the data.
Result AppendSampleAtom(Handle sample, FourCC type, Bytes data);
// A 'styl' atom that holds the style block of the runs.
Result AppendStyleAtom(Handle sample, std::span<const HostStyleRun> runs);

// The description in a handle, and the bytes of its name and whatever follows it; null when the handle is
// too small for the record that it claims.
const TextSampleDescription* TextDescriptionOf(Handle description);

// A description with the given name, in memory form.
Result NewTextDescription(const TextSampleDescription& fields, Handle* out);

// Between the memory form and the stored form, in place. What follows the name is kept as it is.
Result TextDescriptionToStored(Handle description);
Result TextDescriptionFromStored(Handle description);

}  // namespace zv
