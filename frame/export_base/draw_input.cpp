/*
 * Draws a part of the input into a port, scaled to a given rectangle. ExportBaseDrawInput settles
 * the description, the source rectangle and the port, and then takes one path for the kind of
 * input: compressed data is decompressed, pixels are copied, and pictures and importers draw
 * themselves under a clip. Description, bounds and referenced data are asked of the target, so a
 * format can supply its own.
 */
#include "frame/export_base/source.h"
#include "frame/host/imaging.h"
#include "frame/host/importer.h"

namespace zv {
namespace {

// A part of the input, and where it goes in the current port.
struct Placement {
    Port port;
    HostRect from;
    HostRect to;
};

Result Decompress(ImageDescHandle desc, Bytes data, size_t dataSize, DataLoadHook dataLoad,
                  const Placement& place) {
    if (dataSize > kMaxBlockSize) return kImageTooLarge;
    desc->dataSize = static_cast<int32_t>(dataSize);
    const HostMatrix matrix = HostMatrixFromRects(place.from, place.to);
    return HostImgDecompressEx({.desc = desc,
                                .data = data,
                                .dataLoad = dataLoad,
                                .destination = &place.port->pixMap,
                                .sourceRect = &place.from,
                                .matrix = &matrix,
                                .mode = GraphicsMode::kSourceCopy});
}

Result DrawFromMemory(ExportBase& self, ImageDescHandle desc, Bytes all, const Placement& place) {
    // With an offset of 10, a limit of 50 and 100 bytes in all, this leaves the 40 bytes from 10
    // up to 50.
    const Bytes data = self.input.UsedPart(all);
    return Decompress(desc, data, data.size(), {}, place);
}

Result DrawFromDataRef(ExportBase& self, ImageDescHandle desc, const Placement& place) {
    if (self.input.dataRefType == kHandleRef) {
        Handle data = nullptr;
        TRY(HostDataRefResolveHandle(self.input.dataRef, &data));
        // Must last until the drawing returns, because the contents point into the handle's block.
        const HandleLock lock(data);
        return DrawFromMemory(self, desc, lock.Contents(), place);
    }
    uint32_t size = 0;
    TRY(Call(self.target, exporter::GetInputDataSize, &size));
    // The data need not be in memory at once: the window loads pieces through the target, and its
    // hook lets the decompressor ask for more.
    TRY(self.window.Open(size, [&self](uint32_t offset, MutableBytes buffer) {
        return Call(self.target, exporter::ReadInputData, buffer.data(), offset, buffer.size());
    }));
    return Decompress(desc, self.window.Beginning(), size, self.window.Hook(), place);
}

Result DrawPicture(Picture picture, HostRect frame, const Placement& place) {
    TRY(HostDrawEraseRect(place.to));
    const ClipScope clip;
    TRY(HostDrawClipRect(place.to));
    // Scales the whole frame as `from` scales to `to`. If `from` is the left 100 of a picture 200
    // wide and `to` is 50 wide, the picture plays 100 wide and the clip hides its right half.
    HostDrawMapRect(&frame, place.from, place.to);
    return HostDrawPlayPicture(picture, frame);
}

Result DrawImporter(ComponentInstance source, Device device, const Placement& place) {
    TRY(HostDrawEraseRect(place.to));
    OwnedRegion oldClip;
    HostMatrix oldMatrix;
    TRY(Call(source, importer::GetClipRegion, oldClip.Out()));
    TRY(Call(source, importer::GetMatrix, &oldMatrix));

    OwnedRegion clip;
    TRY(HostDrawRectRegion(place.to, clip.Out()));
    // Starts from the importer's own matrix, so that its present placement is kept under the new
    // mapping.
    HostMatrix matrix = oldMatrix;
    HostMatrixMapRects(&matrix, place.from, place.to);

    // No early return from here on: the importer belongs to the caller, and its clip and matrix
    // must be put back even after a failure. The first error is the one reported.
    Result result = Call(source, importer::SetClipRegion, clip);
    if (result == kOk) result = Call(source, importer::SetMatrix, &matrix);
    if (result == kOk) result = DrawImporterInto(source, place.port, device);
    result = FirstFailure(result, Call(source, importer::SetClipRegion, oldClip));
    return FirstFailure(result, Call(source, importer::SetMatrix, &oldMatrix));
}

}  // namespace

Result ExportBaseDrawInput(ExportBase& self, Port port, Device device, const HostRect* from,
                           const HostRect& to) {
    if (!port) return kBadParameter;
    OwnedDesc desc;
    TRY(Call(self.target, exporter::GetInputImageDesc, desc.Out()));
    Placement place{port, from ? *from : HostRect{}, to};
    // Without a source rectangle the whole input is drawn.
    if (!from) TRY(Call(self.target, exporter::GetInputBounds, &place.from));

    const ExportInput& input = self.input;
    const PortScope scope(port);
    if (!input.data.empty()) return DrawFromMemory(self, desc, input.data, place);
    if (input.dataRef) return DrawFromDataRef(self, desc, place);
    if (input.Pixels()) {
        return HostDrawCopyPixels(*input.Pixels(), port->pixMap, place.from, to, GraphicsMode::kSourceCopy);
    }
    if (input.picture) return DrawPicture(input.picture, desc->Bounds(), place);
    return input.HasImporter() ? DrawImporter(input.importer, device, place) : kBadParameter;
}

}  // namespace zv
