// Compressed JPEG data that passes through the JFIF exporter keeps its coding but has its markers rewritten:
// the rewriting walks segments that nobody checked.
#include "frame/bytes/reader.h"
#include "frame/host/exporter.h"
#include "frame/host/memory.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {

// The input is a big-endian u16 width and height, then the data.
void PassThrough(Bytes input) {
    ByteReader reader(input);
    const int16_t width = int16_t(reader.U16());
    const int16_t height = int16_t(reader.U16());
    if (reader.Overran()) return;

    OwnedHandle data;
    OwnedHandle output;
    OwnedInstance writer;
    ImageDesc fields{.codecType = "jpeg"_cc, .width = width, .height = height, .depth = 24};
    OwnedDesc desc;
    if (HostMemBlockFromBytes(reader.Rest(), data.Out()) != kOk || HostMemNewBlock(0, output.Out()) != kOk ||
        HostImgDescNew(fields, desc.Out()) != kOk ||
        HostCompOpen(HostCompFindNext(kNoComponent, {kExporterType, "JPEG"_cc}), writer.Out()) != kOk) {
        return;
    }
    if (Call(writer, exporter::SetInputHandle, data.Get(), desc.Get()) != kOk ||
        Call(writer, exporter::SetNoRecompress, true) != kOk ||
        Call(writer, exporter::SetOutputHandle, output) != kOk) {
        return;
    }
    Ignore(Call(writer, exporter::RunExport, nullptr));
}

}  // namespace zv::fuzz
