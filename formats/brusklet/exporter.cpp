// ExportBrusklet takes no compressor: the base exporter asks it to write the file itself, the input drawn at
// its own size and place on a white page.
#include "formats/brusklet/page.h"
#include "frame/bytes/packbits.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/pixel_rows.h"

namespace zv::brusklet {
namespace {

constexpr ResourceId kMIMEList = -18017;

struct ExportBrusklet : ExporterStorage {};

Result ExportBruskletWriteStandalone(ExportBrusklet& self) {
    HostRect bounds;
    TRY(Call(self.target, exporter::GetInputBounds, &bounds));
    TRY(WriteOutput(self, std::array<uint8_t, kHeaderSize>{}));

    OwnedOffscreen page;
    TRY(HostImgNewOffscreen(page.Out(), 1, HostRect::OfSize(kPageWidth, kPageHeight)));
    {
        const PortScope scope(page);
        TRY(HostDrawEraseRect(page->portRect));
    }
    TRY(Call(self.target, exporter::DrawInput, page.Get(), kNoDevice, nullptr, &bounds));

    const PixelRows rows = RowsOf(page->pixMap);
    std::array<uint8_t, PackBitsBound(kRowBytes)> packed;
    for (int y = 0; y < kPageHeight; ++y) {
        TRY(WriteOutput(self, PackBits({rows[y], kRowBytes}, packed)));
    }
    return kOk;
}

// clang-format off
using Table = FormatTable<ExportBrusklet, 0x1000F,
    On<exporter::WriteStandalone, ExportBruskletWriteStandalone>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<kCodecType>>,
    On<exporter::DefaultExtension, AnswerCode<kCodecType>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportBrusklet, Table)

}  // namespace zv::brusklet
