/*
 * Builds the directories of a TIFF file in memory, fixes their offsets in one layout pass and then
 * writes them in a single forward run. Directories and entries can be added until Layout succeeds;
 * after that their sizes are fixed, though SetEntryData may still replace values. A blob may
 * follow once the layout is done. The writer walks the same order as the layout and compares its
 * position with the stored offsets, so the two must change together.
 */
#include "tiff/directories.h"

#include <cstring>
#include <string>

#include "frame/bytes/writer.h"

namespace zv::tiff {
namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint16_t kMagic = 42;

// Writes values held in the machine's order in `order`, a unit at a time.
Result WriteValues(OutputSink& sink, Bytes values, uint32_t unit, std::endian order) {
    if (order == std::endian::native || unit == 1) return sink.Write(values);
    // 512 is a multiple of the units 2, 4 and 8, so no value is split between two rounds.
    std::array<uint8_t, 512> swapped;
    while (!values.empty()) {
        const size_t count = std::min(values.size(), swapped.size());
        std::copy_n(values.begin(), count, swapped.begin());
        for (size_t at = 0; at + unit <= count; at += unit)
            std::reverse(swapped.data() + at, swapped.data() + at + unit);
        TRY(sink.Write({swapped.data(), count}));
        values = values.subspan(count);
    }
    return kOk;
}

}  // namespace

FieldTypeSize TIFFFieldTypeSize(uint16_t type) {
    switch (type) {
        case kShort:
        case kSShort: return {2, 2};
        case kLong:
        case kSLong:
        case kFloat: return {4, 4};
        case kRational:
        // A rational is two LONGs: 8 bytes in size, but swapped as two units of 4 so that the
        // numerator stays first.
        case kSRational: return {8, 4};
        case kDouble: return {8, 8};
        default: return {1, 1};
    }
}

Result Directories::NewIFD(size_t* out) {
    if (laidOut_) return kBadParameter;
    ifds_.emplace_back();
    *out = ifds_.size() - 1;
    return kOk;
}

Result Directories::SetFirstIFD(size_t ifd) {
    if (laidOut_ || ifd >= ifds_.size()) return kBadParameter;
    first_ = ifd;
    return kOk;
}

Result Directories::SetNextIFD(size_t ifd, size_t next) {
    if (laidOut_ || ifd >= ifds_.size() || next >= ifds_.size()) return kBadParameter;
    ifds_[ifd].nextIFD = next;
    return kOk;
}

Result Directories::AddSubIFD(uint16_t tag, size_t parent, size_t* out) {
    TRY(AddEntry(parent, tag, kLong, 1));
    TRY(NewIFD(out));
    // Directories are named by index rather than by pointer, because growing ifds_ may move them.
    ifds_[*out].parentIFD = parent;
    ifds_[*out].parentTag = tag;
    return kOk;
}

Result Directories::AddEntry(size_t ifd, uint16_t tag, uint16_t type, uint32_t count, const void* values) {
    if (laidOut_ || ifd >= ifds_.size()) return kBadParameter;
    // Dividing the limit, instead of multiplying count, keeps the test itself from overflowing.
    if (count > kMaxBlockSize / TIFFFieldTypeSize(type).size) return kBadParameter;
    TIFFWriteEntry entry{.tag = tag, .type = type, .count = count, .data = {}};
    // The block starts cleared, so an entry added without values reads as zeros until SetEntryData
    // fills it.
    TRY(HostMemNewBlockClear(entry.DataBytes(), entry.data.Out()));
    if (values) std::memcpy(entry.data->data, values, entry.DataBytes());
    auto& entries = ifds_[ifd].entries;
    // TIFF wants ascending tags. An equal tag goes after those already there, so FindEntry keeps
    // finding the one added first.
    const auto after = std::ranges::upper_bound(entries, tag, {}, &TIFFWriteEntry::tag);
    entries.insert(after, std::move(entry));
    return kOk;
}

Result Directories::AddText(size_t ifd, uint16_t tag, std::string_view text) {
    std::vector<char> terminated(text.begin(), text.end());
    terminated.push_back(0);
    return AddEntry(ifd, tag, kASCII, terminated.size(), terminated.data());
}

TIFFWriteEntry* Directories::FindEntry(size_t ifd, uint16_t tag) {
    if (ifd >= ifds_.size()) return nullptr;
    const auto found = std::ranges::find(ifds_[ifd].entries, tag, &TIFFWriteEntry::tag);
    return found != ifds_[ifd].entries.end() ? &*found : nullptr;
}

Result Directories::SetEntryData(size_t ifd, uint16_t tag, uint32_t first, const void* values,
                                 uint32_t count) {
    TIFFWriteEntry* entry = FindEntry(ifd, tag);
    // Subtracting avoids a wrapping first + count: with 5 values and first = 3, count may be 2 at
    // most.
    if (!entry || first > entry->count || count > entry->count - first) return kBadParameter;
    const uint32_t size = TIFFFieldTypeSize(entry->type).size;
    std::memcpy(entry->data->data + size_t{first} * size, values, size_t{count} * size);
    return kOk;
}

// One directory of 10 entries starts at 8 and takes 12 * 10 + 6 = 126 bytes, so its first long
// value lies at 134. If that is 5 bytes of text, it ends at 139 and the next value starts at 140.
Result Directories::Layout() {
    if (laidOut_) return kBadParameter;
    uint64_t offset = kHeaderSize;
    for (TIFFWriteIFD& ifd : ifds_) {
        ifd.fileOffset = offset;
        offset += ifd.ByteSize();
        for (TIFFWriteEntry& entry : ifd.entries) {
            // Values of up to 4 bytes sit in the entry itself and need no offset.
            if (entry.DataBytes() <= 4) continue;
            entry.valueOffset = offset;
            offset += entry.DataBytes();
            offset += offset % 2;
        }
        if (offset > kMaxBlockSize) return kOutOfMemory;
        if (ifd.parentIFD) {
            // The pointer is stored in the machine's order like other values; the writer swaps it.
            const uint32_t pointer = ifd.fileOffset;
            TRY(SetEntryData(*ifd.parentIFD, ifd.parentTag, 0, &pointer, 1));
        }
    }
    laidOut_ = true;
    dataStart_ = dataEnd = offset;
    return kOk;
}

Result Directories::AppendBlob(Handle blob, uint32_t* offset) {
    // One blob at most, and only while no strip has moved dataEnd beyond dataStart_. The handle is
    // kept without a copy, so it must stay valid until the directories are written.
    if (!laidOut_ || blob_ || dataStart_ != dataEnd) return kBadParameter;
    const size_t size = HostMemBlockSize(blob);
    if (size > kMaxBlockSize - dataEnd) return kOutOfMemory;
    blob_ = blob;
    *offset = blobOffset_ = dataEnd;
    dataStart_ = dataEnd += size;
    return kOk;
}

Result Directories::WriteHeaderAndIFDs(OutputSink& sink, std::endian order) const {
    if (!laidOut_) return kBadParameter;
    // Offsets count from here, so the sink may already hold other data.
    const size_t start = sink.Size();
    const auto at = [&] { return sink.Size() - start; };
    TRY(sink.Write(FieldWriter<kHeaderSize>(order)
                       .U16(order == std::endian::little ? 0x4949 : 0x4D4D)
                       .U16(kMagic)
                       .U32(first_ ? ifds_[*first_].fileOffset : 0)));
    for (const TIFFWriteIFD& ifd : ifds_) {
        if (at() != ifd.fileOffset) return kBadParameter;
        TRY(sink.Write(FieldWriter<2>(order).U16(ifd.entries.size())));
        for (const TIFFWriteEntry& entry : ifd.entries) {
            TRY(sink.Write(FieldWriter<8>(order).U16(entry.tag).U16(entry.type).U32(entry.count)));
            if (entry.DataBytes() > 4) {
                TRY(sink.Write(FieldWriter<4>(order).U32(entry.valueOffset)));
            } else {
                std::array<uint8_t, 4> field{};
                std::memcpy(field.data(), entry.data->data, entry.DataBytes());
                // The value is swapped before padding, which keeps it at the front of the field: a
                // big-endian SHORT 1 becomes 00 01 00 00.
                TRY(WriteValues(sink, {field.data(), entry.DataBytes()}, TIFFFieldTypeSize(entry.type).unit,
                                order));
                TRY(sink.WriteZeros(4 - entry.DataBytes()));
            }
        }
        TRY(sink.Write(FieldWriter<4>(order).U32(ifd.nextIFD ? ifds_[*ifd.nextIFD].fileOffset : 0)));
        for (const TIFFWriteEntry& entry : ifd.entries) {
            if (entry.DataBytes() <= 4) continue;
            if (at() != entry.valueOffset) return kBadParameter;
            TRY(WriteValues(sink, ContentsOf(entry.data), TIFFFieldTypeSize(entry.type).unit, order));
            if (at() % 2 != 0) TRY(sink.WriteZeros(1));
        }
    }
    if (blob_) {
        if (at() != blobOffset_) return kBadParameter;
        TRY(sink.Write(ContentsOf(blob_)));
    }
    // Compared with dataStart_, since dataEnd moves on as strips are placed.
    return at() == dataStart_ ? kOk : kBadParameter;
}

void Directories::Free() {
    ifds_.clear();
    first_.reset();
    laidOut_ = false;
    blob_ = nullptr;
    blobOffset_ = dataStart_ = dataEnd = 0;
}

}  // namespace zv::tiff
