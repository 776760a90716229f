/*
 * Draws an importer's image into a port: the description, source rectangle, matrix and graphics
 * mode are gathered by calls, then the compressed data is located and handed on for decompression.
 * Both ways of finding the data end in the same pair, a size and a reader whose positions count
 * from the start of the image data, so the decompression step need not know which was used. A
 * failing step ends the draw with its result.
 */
#include "frame/bytes/load_window.h"
#include "frame/host/data.h"
#include "frame/host/imaging.h"
#include "host/importer/base_importer.h"

namespace zv::host {
namespace {

// For referenced data `read` calls `otherFile` through an unowned handle, so this object must
// outlive every read.
struct ImageData {
    uint32_t size = 0;
    LoadWindow::Reader read;
    OwnedInstance otherFile;
};

// The size that the format states is cut to what is really there.
Result FindOwnData(BaseImporter& self, ImageData* data) {
    uint32_t offset = 0;
    uint32_t total = 0;
    TRY(Call(self.target, importer::GetDataOffsetAndSize, &offset, &data->size));
    TRY(Call(self.instance, importer::GetDataOffsetAndSize, nullptr, &total));
    // The inner min keeps the subtraction from wrapping: with offset 100, a stated size of 5000
    // and a total of 4000 the size becomes 3900, and with offset 4500 it becomes 0.
    data->size = std::min(data->size, total - std::min(offset, total));
    data->read = [&self, offset](uint32_t at, MutableBytes buffer) {
        return Call(self.target, importer::ReadData, buffer.data(), offset + at, buffer.size());
    };
    return kOk;
}

// The reference comes out of a file, so it may name a file but never memory.
Result FindReferencedData(BaseImporter& self, ImageData* data) {
    OwnedHandle reference;
    FourCC type = 0;
    TRY(Call(self.target, importer::GetImageDataRef, reference.Out(), &type));
    if (type != kAliasRef) return kNoDataHandler;
    TRY(HostDataRefOpenHandler(reference, type, data->otherFile.Out()));
    TRY(Call(data->otherFile, data_handler::OpenRead));
    TRY(Call(data->otherFile, data_handler::GetDataSize, &data->size));
    data->read = [file = data->otherFile.Get()](uint32_t at, MutableBytes buffer) {
        return Call(file, data_handler::ReadAt, buffer.data(), at, buffer.size());
    };
    return kOk;
}

// From memory, or through the data-loading procedure when the data would take most of what is free.
Result Decompress(DecompressRequest request, const ImageData& data) {
    // Checked before the size is narrowed to a signed 32-bit field.
    if (data.size > kMaxBlockSize) return kImageTooLarge;
    request.desc->dataSize = static_cast<int32_t>(data.size);

    // Declared outside the branches because the request refers to one of them until decompression
    // returns.
    HostArray<uint8_t> whole;
    LoadWindow window;
    // A failed allocation is no error here: it leads to the window as well.
    if (data.size <= HostMemFreeSpace() / 2 && whole.Allocate(data.size) == kOk) {
        TRY(data.read(0, whole.Span()));
        request.data = whole.Span();
    } else {
        TRY(window.Open(data.size, data.read));
        request.data = window.Beginning();
        request.dataLoad = window.Hook();
    }
    return HostImgDecompressEx(request);
}

}  // namespace

Result BaseImporterDraw(BaseImporter& self) {
    const Port port = self.drawTarget ? self.drawTarget : HostDrawGetPort();
    if (!port) return kBadParameter;

    OwnedDesc desc;
    HostRect sourceRect;
    HostMatrix matrix;
    GraphicsMode mode{};
    bool isElsewhere = false;
    TRY(Call(self.target, importer::GetImageDesc, desc.Out()));
    TRY(Call(self.target, importer::GetSourceRect, &sourceRect));
    TRY(Call(self.target, importer::GetMatrix, &matrix));
    TRY(Call(self.target, importer::GetGraphicsMode, &mode));
    TRY(Call(self.instance, importer::GetDrawOptionFlag, &isElsewhere));

    ImageData data;
    TRY(isElsewhere ? FindReferencedData(self, &data) : FindOwnData(self, &data));
    const PortScope scope(port);
    return Decompress({.desc = desc,
                       .destination = &port->pixMap,
                       .sourceRect = &sourceRect,
                       .matrix = &matrix,
                       .mode = mode,
                       .mask = self.clip,
                       .progress = self.progress},
                      data);
}

}  // namespace zv::host
