// ImportSGI describes an SGI file from its header. The image data is everything after the header.
#include "formats/sgi/rows.h"
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/importer_support.h"

namespace zv::sgi {
namespace {

constexpr ResourceId kMIMEList = -19090;
constexpr size_t kFieldsRead = 108;

struct ImportSGI : ImporterStorage {};

// The dimensions are signed here, so a stored width of 65535 reads as -1 and ReadHeader turns it
// down.
struct Header {
    uint16_t magic = 0;
    uint8_t storage = 0;
    uint8_t bytesPerChannel = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint16_t channels = 0;
};

struct FileRange {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Asks the base for the range of the whole file, since this component's own answer to the same
// call already has the header cut off. The fields are parsed in file order but not judged, which
// lets Validate and ReadHeader apply different tests.
Result ReadFields(const ImportSGI& self, Header* header, FileRange* file) {
    TRY(Call(self.base, importer::GetDataOffsetAndSize, &file->offset, &file->size));
    std::array<uint8_t, kFieldsRead> fields;
    TRY(CallImporterReadData(self, file->offset, fields));
    ByteReader reader(fields);
    header->magic = reader.U16();
    header->storage = reader.U8();
    header->bytesPerChannel = reader.U8();
    reader.Skip(2);  // the dimension follows from the channels
    header->width = reader.I16();
    header->height = reader.I16();
    header->channels = reader.U16();
    return kOk;
}

// Only files of one byte per channel are drawn as they should be.
Result ReadHeader(const ImportSGI& self, Header* header, FileRange* file) {
    TRY(ReadFields(self, header, file));
    // The size test keeps the subtraction of the header size from wrapping later on. Channel
    // counts of 0 and 2 pass here and are refused by ImportSGIGetImageDesc.
    if (header->magic != kMagic || header->channels > 4 || header->width < 0 || header->height < 0 ||
        header->storage > kRunLength || header->bytesPerChannel != 1 || file->size < kHeaderSize) {
        return kBadImageData;
    }
    return kOk;
}

Result ImportSGIValidate(ImportSGI& self, bool& valid) {
    Header header;
    FileRange file;
    TRY(ReadFields(self, &header, &file));
    // Another kind of file is answered with false, not with an error. The storage byte, the sample
    // size and the dimensions are left to ReadHeader.
    valid = header.magic == kMagic && header.channels < 5;
    return kOk;
}

Result ImportSGIGetDataOffsetAndSize(ImportSGI& self, uint32_t* offset, uint32_t* size) {
    Header header;
    FileRange file;
    TRY(ReadHeader(self, &header, &file));
    StoreIfWanted(offset, file.offset + kHeaderSize);
    // A file of 600 bytes leaves 88 bytes of image data.
    StoreIfWanted(size, file.size - kHeaderSize);
    return kOk;
}

Result ImportSGIGetImageDesc(ImportSGI& self, ImageDescHandle& out) {
    // Stays null on every error return; the description is handed over only once it is complete.
    out = nullptr;
    Header header;
    FileRange file;
    TRY(ReadHeader(self, &header, &file));
    DepthCode depth = 0;
    switch (header.channels) {
        case 1: depth = 8; break;
        case 3: depth = 24; break;
        case 4: depth = 32; break;
        default: return kBadImageData;
    }
    OwnedDesc desc;
    TRY(HostImgDescNew(DescribeImage(kCodecType, header.width, header.height, depth), desc.Out()));
    // The decompressor's data starts after the header, so the description has to carry the storage
    // byte for it: SGI_CD tests this field for kRunLength.
    desc->codecVersion = header.storage;
    // SGI_CD stores grey samples unchanged as 8-bit pixels, so the color table must make 0 black,
    // as it is in the file.
    if (depth == 8) {
        OwnedColorTable greys;
        TRY(MakeBlackFirstGreys(greys));
        TRY(HostImgDescSetColorTable(desc, greys));
    }
    out = desc.Release();
    return kOk;
}

// clang-format off
using Table = FormatTable<ImportSGI, 0x3000E,
    On<importer::GetImageDesc, ImportSGIGetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportSGIGetDataOffsetAndSize>,
    On<importer::Validate, ImportSGIValidate>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportSGI, Table)

}  // namespace zv::sgi
