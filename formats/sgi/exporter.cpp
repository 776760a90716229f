// ExportSGI keeps no settings and takes no compressor, so the base exporter asks it to write the file itself.
#include "formats/sgi/writer.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"

namespace zv::sgi {
namespace {

constexpr ResourceId kMIMEList = -18005;

struct ExportSGI : ExporterStorage {};

Result ExportSGIWriteStandalone(ExportSGI& self) {
    return WriteStandaloneFile(self);
}

// clang-format off
using Table = FormatTable<ExportSGI, 0x1000F,
    On<exporter::WriteStandalone, ExportSGIWriteStandalone>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<".SGI"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"SGI "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportSGI, Table)

}  // namespace zv::sgi
