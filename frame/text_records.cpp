/*
 * Converts style runs and text descriptions between the records used in memory and their stored
 * form, and appends atoms to text samples. Lengths and counts found in the input are compared with
 * the bytes present before anything relies on them. The two description converters build their
 * result in a separate block and replace the caller's contents as the last step, so an earlier
 * failure leaves the description unchanged.
 */
#include "frame/text_records.h"

#include <cstring>

#include "frame/owners.h"

namespace zv {

Result ReadStyleBlock(Bytes block, std::span<HostStyleRun> runs, size_t* count) {
    ByteReader reader(block);
    const int16_t stored = reader.I16();
    *count = 0;
    // The count is tested against both the caller's room and the bytes left, so the loop needs no
    // tests of its own. Bytes after the last run are ignored, and a refused block leaves `*count`
    // at 0.
    if (reader.Overran() || stored < 0 || static_cast<size_t>(stored) > runs.size() ||
        reader.Remaining() < static_cast<size_t>(stored) * kStoredStyleRunSize)
        return kBadParameter;
    for (int16_t i = 0; i < stored; ++i) runs[i] = ReadStyleRun(reader);
    *count = static_cast<size_t>(stored);
    return kOk;
}

Result AppendStyleBlock(Handle destination, std::span<const HostStyleRun> runs) {
    // ReadStyleBlock takes the count as a signed 16-bit number, so a larger one would come back
    // negative.
    if (runs.size() > INT16_MAX) return kBadParameter;
    TRY(HostMemAppendBytes(destination, FieldWriter<2>().U16(static_cast<uint16_t>(runs.size()))));
    for (const HostStyleRun& run : runs) {
        FieldWriter<kStoredStyleRunSize> writer;
        WriteStyleRun(writer, run);
        // A failure here leaves the count and the earlier runs in the destination.
        TRY(HostMemAppendBytes(destination, writer));
    }
    return kOk;
}

// The atom's size includes its header, so 20 bytes of data give 28. `data` must not point into
// `sample`, whose block may move when the header is appended.
Result AppendSampleAtom(Handle sample, FourCC type, Bytes data) {
    constexpr size_t kHeaderSize = 8;  // a block, and so the data, is smaller than 2 GiB
    TRY(HostMemAppendBytes(
        sample, FieldWriter<kHeaderSize>().U32(static_cast<uint32_t>(kHeaderSize + data.size())).U32(type)));
    return HostMemAppendBytes(sample, data);
}

Result AppendStyleAtom(Handle sample, std::span<const HostStyleRun> runs) {
    // The runs are gathered in a block of their own because the atom's size has to be known before
    // its data is written.
    OwnedHandle block;
    TRY(HostMemNewBlock(0, block.Out()));
    TRY(AppendStyleBlock(block, runs));
    return AppendSampleAtom(sample, "styl"_cc, ContentsOf(block));
}

// The result points into the handle's block, so it holds only until that block is resized or
// moved.
const TextSampleDescription* TextDescriptionOf(Handle description) {
    const Bytes bytes = ContentsOf(description);
    if (bytes.size() < sizeof(TextSampleDescription)) return nullptr;
    const auto* record = reinterpret_cast<const TextSampleDescription*>(bytes.data());
    // The first test keeps this subtraction from wrapping below zero.
    if (record->nameLength > bytes.size() - sizeof(TextSampleDescription)) return nullptr;
    return record;
}

Result NewTextDescription(const TextSampleDescription& fields, Handle* out) {
    TRY(HostMemNewBlockClear(sizeof(TextSampleDescription), out));
    std::memcpy((*out)->data, &fields, sizeof fields);
    reinterpret_cast<TextSampleDescription*>((*out)->data)->size = sizeof fields;
    // No name follows the new record. A length copied from `fields` would make TextDescriptionOf
    // look for bytes that are not there.
    reinterpret_cast<TextSampleDescription*>((*out)->data)->nameLength = 0;
    return kOk;
}

Result TextDescriptionToStored(Handle description) {
    const TextSampleDescription* record = TextDescriptionOf(description);
    if (!record) return kBadParameter;
    // This takes the name and whatever lies behind it, so extra data survives the conversion.
    const Bytes after = ContentsOf(description).subspan(sizeof(TextSampleDescription));

    FieldWriter<kStoredTextDescriptionSize> fields;
    fields.U32(static_cast<uint32_t>(kStoredTextDescriptionSize + after.size())).U32(record->dataFormat);
    fields.Append(record->reserved).U16(record->dataRefIndex).U32(record->displayFlags);
    fields.U32(record->justification).RGB(record->background).Rect(record->defaultBox);
    WriteStyleRun(fields, record->defaultStyle);
    const uint8_t nameLength = record->nameLength;

    OwnedHandle stored;
    TRY(HostMemBlockFromBytes(fields, stored.Out()));
    TRY(HostMemAppendBytes(stored, FieldWriter<1>().U8(nameLength)));
    TRY(HostMemAppendBytes(stored, after));
    return HostMemSetBlockBytes(description, ContentsOf(stored));
}

Result TextDescriptionFromStored(Handle description) {
    ByteReader reader(ContentsOf(description));
    TextSampleDescription record;
    // The stored size is passed over; the size in memory is worked out below from the bytes really
    // present.
    reader.Skip(4);
    record.dataFormat = reader.U32();
    std::ranges::copy(reader.Take(6), record.reserved.begin());
    record.dataRefIndex = reader.I16();
    record.displayFlags = reader.U32();
    record.justification = reader.I32();
    record.background = reader.RGB();
    record.defaultBox = reader.Rect();
    record.defaultStyle = ReadStyleRun(reader);
    record.nameLength = reader.U8();
    // The fields are read without tests in between, and this one catches a description that ended
    // early or a name longer than what is left.
    if (reader.Overran() || reader.Remaining() < record.nameLength) return kBadParameter;
    const Bytes after = reader.Rest();

    OwnedHandle native;
    TRY(HostMemNewBlockClear(sizeof record, native.Out()));
    record.size = static_cast<uint32_t>(sizeof record + after.size());
    std::memcpy(native->data, &record, sizeof record);
    // The name goes directly behind the fixed record, where TextDescriptionOf expects it.
    TRY(HostMemAppendBytes(native, after));
    return HostMemSetBlockBytes(description, ContentsOf(native));
}

}  // namespace zv
