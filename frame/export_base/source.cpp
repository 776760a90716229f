#include "frame/export_base/source.h"

#include "frame/host/imaging.h"
#include "frame/host/importer.h"

namespace zv {
namespace {

// An indexed image that stays at its depth keeps its colours; a grey depth brings the standard grey table.
Result NewOffscreenFor(ImageDescHandle desc, DepthCode depth, const HostRect& bounds, Port* out) {
    OwnedColorTable table;
    if (OneOf(depth, 2, 4, 8) && depth == desc->depth) TRY(HostImgDescGetColorTable(desc, table.Out()));
    TRY(HostImgNewOffscreen(out, depth, bounds, table));
    (*out)->pixMap.horizRes = desc->horizRes;
    (*out)->pixMap.vertRes = desc->vertRes;
    return kOk;
}

Result RenderPictureOrImporter(ExportBase& self, DepthCode depth, OwnedOffscreen& offscreen) {
    HostRect bounds;
    OwnedDesc desc;
    TRY(ExportBaseGetInputBounds(self, bounds));
    TRY(ExportBaseGetInputImageDesc(self, *desc.Out()));
    TRY(NewOffscreenFor(desc, depth, bounds, offscreen.Out()));

    const PortScope scope(offscreen);
    TRY(HostDrawEraseRect(bounds));
    if (self.input.picture) return HostDrawPlayPicture(self.input.picture, bounds);
    return DrawImporterInto(self.input.importer, offscreen, kNoDevice);
}

Result RenderCompressedData(ExportBase& self, OwnedOffscreen& offscreen) {
    if (!self.input.desc) return kBadParameter;
    TRY(HostImgNewOffscreenForPict(offscreen.Out(), self.input.desc));
    const PortScope scope(offscreen);
    return Call(self.target, exporter::DrawInput, offscreen, kNoDevice, nullptr, &offscreen->portRect);
}

}  // namespace

Result DrawImporterInto(ComponentInstance source, Port port, Device device) {
    Port oldPort = nullptr;
    Device oldDevice = kNoDevice;
    TRY(Call(source, importer::GetDrawTarget, &oldPort, &oldDevice));
    const AtScopeExit restore([&] { Ignore(Call(source, importer::SetDrawTarget, oldPort, oldDevice)); });
    TRY(Call(source, importer::SetDrawTarget, port, device));
    return Call(source, importer::Draw);
}

Result PrepareSource(ExportBase& self, DepthCode depth, std::optional<Resolution> resolution,
                     PreparedSource* out) {
    if (depth == 0) {
        PixelFormat format = 0;
        TRY(Call(self.target, exporter::GetSourceDepth, &format));
        depth = format != 0 ? DepthOfFormat(format) : 24;
    }
    out->depth = depth;

    const ExportInput& input = self.input;
    if (input.picture || input.HasImporter()) {
        TRY(RenderPictureOrImporter(self, depth, out->offscreen));
    } else if (!input.Pixels()) {
        TRY(RenderCompressedData(self, out->offscreen));
    }
    const PixMap* pixels = out->offscreen ? &out->offscreen->pixMap : input.Pixels();
    if (!pixels) return kBadParameter;  // a renderer that answered kOk without an offscreen
    out->pixels = *pixels;
    if (resolution) {
        out->pixels.horizRes = resolution->horizontal;
        out->pixels.vertRes = resolution->vertical;
    }
    return kOk;
}

}  // namespace zv
