// ImportTarga describes a Targa file from its header and colour map. The whole file is the image data.
#include "formats/targa/header.h"
#include "frame/dispatch.h"
#include "frame/importer_support.h"

namespace zv::targa {
namespace {

constexpr ResourceId kMIMEList = -18073;

struct ImportTarga : ImporterStorage {};

Result ReadColorMap(const ImportTarga& self, uint32_t fileOffset, const Header& header,
                    OwnedColorTable& table) {
    // The table stays null, which ImportTargaGetImageDesc takes to mean that there is nothing to
    // attach.
    if (header.mapLength == 0) return kOk;
    HostArray<uint8_t> map;
    TRY(map.Allocate(header.MapBytes()));
    // The map follows the header and the idLength bytes of the ID: with an ID of 10 bytes it
    // starts 28 bytes into the image data.
    TRY(CallImporterReadData(self, fileOffset + header.MapOffset(), map.Span()));
    TRY(HostDrawNewColorTable(header.mapLength, table.Out()));
    const size_t size = header.MapEntryBytes();
    for (size_t i = 0; i < header.mapLength; ++i) {
        // Entries lie back to back, so with two-byte entries number 3 is bytes 6 and 7 of the map.
        table->entries[i] = {static_cast<uint16_t>(i), MapEntryColor(map.Span().subspan(i * size, size))};
    }
    return kOk;
}

Result ImportTargaGetImageDesc(ImportTarga& self, ImageDescHandle& out) {
    out = nullptr;
    uint32_t fileOffset = 0;
    TRY(Call(self.base, importer::GetDataOffsetAndSize, &fileOffset, nullptr));
    std::array<uint8_t, kHeaderSize> fields;
    TRY(CallImporterReadData(self, fileOffset, fields));
    const Header header = ParseHeader(fields);
    DepthCode depth = 0;
    // Has to come before ReadColorMap, which allocates by mapLength and relies on the limit of 256
    // entries set here.
    TRY(CheckHeader(header, &depth));
    OwnedColorTable table;
    TRY(ReadColorMap(self, fileOffset, header, table));

    OwnedDesc desc;
    TRY(HostImgDescNew(DescribeImage(kCodecType, header.width, header.height, depth), desc.Out()));
    const Result attached = table ? HostImgDescSetColorTable(desc, table) : kOk;
    // The description is handed over before the result of attaching the table is returned, so the
    // caller owns one even when that step failed.
    out = desc.Release();
    return attached;
}

// clang-format off
using Table = FormatTable<ImportTarga, 0x30011,
    On<importer::GetImageDesc, ImportTargaGetImageDesc>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportTarga, Table)

}  // namespace zv::targa
