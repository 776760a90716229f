// ImportBrusklet reads nothing of the file: every Brusklet file is the same page. The image data is what
// follows the header.
#include "formats/brusklet/page.h"
#include "frame/dispatch.h"
#include "frame/importer_support.h"

namespace zv::brusklet {
namespace {

constexpr ResourceId kMIMEList = -19094;

struct ImportBrusklet : ImporterStorage {};

Result ImportBruskletGetImageDesc(ImportBrusklet&, ImageDescHandle& out) {
    out = nullptr;
    return HostImgDescNew(DescribeImage(kCodecType, kPageWidth, kPageHeight, 1), &out);
}

Result ImportBruskletGetDataOffsetAndSize(ImportBrusklet& self, uint32_t* offset, uint32_t* size) {
    uint32_t fileOffset = 0;
    uint32_t fileSize = 0;
    TRY(Call(self.base, importer::GetDataOffsetAndSize, &fileOffset, &fileSize));
    if (fileSize < kHeaderSize) return kBadImageData;
    StoreIfWanted(offset, fileOffset + kHeaderSize);
    StoreIfWanted(size, fileSize - kHeaderSize);
    return kOk;
}

// clang-format off
using Table = FormatTable<ImportBrusklet, 0x30014,
    On<importer::GetImageDesc, ImportBruskletGetImageDesc>,
    On<importer::GetDataOffsetAndSize, ImportBruskletGetDataOffsetAndSize>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ImportBrusklet, Table)

}  // namespace zv::brusklet
