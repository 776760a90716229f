// The image file directories of a file being written (TIFF 6.0, section 2): entries kept in tag order with
// their values in the machine's byte order, laid out once, then written in either byte order.
#pragma once

#include <optional>
#include <vector>

#include "frame/bytes/output_sink.h"
#include "frame/owners.h"
#include "tiff/field_types.h"

namespace zv::tiff {

struct FieldTypeSize {
    uint32_t size;  // of one value
    uint32_t unit;  // in which its bytes are swapped
};
FieldTypeSize TIFFFieldTypeSize(uint16_t type);

struct TIFFWriteEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    OwnedHandle data;  // count x the type's size, in the machine's order
    uint32_t valueOffset = 0;

    uint32_t DataBytes() const { return count * TIFFFieldTypeSize(type).size; }
};

struct TIFFWriteIFD {
    std::vector<TIFFWriteEntry> entries;
    std::optional<size_t> nextIFD;
    std::optional<size_t> parentIFD;  // of a sub-directory, with the tag of its pointer there
    uint16_t parentTag = 0;
    uint32_t fileOffset = 0;

    uint32_t ByteSize() const { return 12 * entries.size() + 6; }
};

class Directories {
public:
    // In the order of creation, which is the order in the file.
    Result NewIFD(size_t* out);
    Result SetFirstIFD(size_t ifd);
    Result SetNextIFD(size_t ifd, size_t next);
    // A LONG entry of that tag in the parent, which the layout fills with the new directory's offset.
    Result AddSubIFD(uint16_t tag, size_t parent, size_t* out);

    // `values` in the machine's order, or null for zeros.
    Result AddEntry(size_t ifd, uint16_t tag, uint16_t type, uint32_t count, const void* values = nullptr);
    Result AddShort(size_t ifd, uint16_t tag, uint16_t value) {
        return AddEntry(ifd, tag, kShort, 1, &value);
    }
    Result AddLong(size_t ifd, uint16_t tag, uint32_t value) { return AddEntry(ifd, tag, kLong, 1, &value); }
    Result AddText(size_t ifd, uint16_t tag, std::string_view text);  // with its 0 byte
    // Values `first` to `first + count - 1` of an entry.
    Result SetEntryData(size_t ifd, uint16_t tag, uint32_t first, const void* values, uint32_t count);

    // Gives every directory and out-of-line value its offset, from 8 on, each on an even one.
    Result Layout();
    // Data that follows the directories: the thumbnail's.
    Result AppendBlob(Handle blob, uint32_t* offset);
    Result WriteHeaderAndIFDs(OutputSink& sink, std::endian order) const;
    void Free();

    uint32_t DataStart() const { return dataStart_; }
    uint32_t dataEnd = 0;  // where the next strip goes

private:
    TIFFWriteEntry* FindEntry(size_t ifd, uint16_t tag);

    std::vector<TIFFWriteIFD> ifds_;
    std::optional<size_t> first_;
    bool laidOut_ = false;
    Handle blob_ = nullptr;
    uint32_t blobOffset_ = 0;
    uint32_t dataStart_ = 0;
};

}  // namespace zv::tiff
