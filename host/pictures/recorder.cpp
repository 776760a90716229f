// Records version-2 picture data: what other programs read. Pixels go in as 32-bit direct pixels with their
// components in planes, compressed images as opcode 0x8200 with the 68 bytes of placement in front of the
// description and the data.
#include "host/pictures/recorder.h"

#include "frame/bytes/data_source.h"
#include "frame/bytes/packbits.h"
#include "frame/bytes/writer.h"
#include "frame/pixel_rows.h"
#include "host/drawing/paint.h"
#include "host/drawing/transfer.h"
#include "host/math/affine.h"
#include "host/memory/records.h"
#include "host/pictures/opcodes.h"

namespace zv {

struct PictureRecording {
    Picture picture = nullptr;
    size_t written = 0;  // since the header, for the alignment of opcodes
    Result failure = kOk;
};

namespace host::pict {
namespace {

constexpr size_t kPictureHeaderSize = 10;
constexpr uint32_t kDirectBaseAddress = 0x000000FF;
constexpr uint16_t kPlanarPacking = 4;
constexpr uint16_t kRGBDirect = 16;

Port RecordingPort() {
    const Port port = HostDrawGetPort();
    return port && port->recording ? port : nullptr;
}

const DrawingProcs& ProcsOf(Port port) {
    static const DrawingProcs standard = [] {
        DrawingProcs procs;
        HostDrawStandardProcs(&procs);
        return procs;
    }();
    return port && port->procs ? *port->procs : standard;
}

// Hands the bytes to the port's procedure in blocks that its count can hold.
void Emit(Bytes bytes) {
    const Port port = RecordingPort();
    if (!port) return;
    const auto put = ProcsOf(port).putPictureData;
    port->recording->written += bytes.size();
    while (!bytes.empty()) {
        const size_t count = std::min<size_t>(bytes.size(), 0x4000);
        if (put) put(bytes.data(), static_cast<int16_t>(count));
        bytes = bytes.subspan(count);
    }
}

void EmitOpcode(uint16_t opcode) {
    if (const Port port = RecordingPort(); port && port->recording->written % 2 == 1)
        Emit(FieldWriter<1>().U8(0));
    Emit(FieldWriter<2>().U16(opcode));
}

// A region is recorded as its bounds.
void EmitRegion(Region region, const HostRect& whole) {
    const HostRect bounds = IsRegion(region) ? HostDrawRegionBounds(region) : whole;
    Emit(FieldWriter<10>().U16(10).Rect(bounds));
}

void StandardPutPictureData(const uint8_t* data, int16_t count) {
    const Port port = RecordingPort();
    if (!port || !port->recording->picture || count <= 0) return;
    PictureRecording& recording = *port->recording;
    if (recording.failure != kOk) return;
    recording.failure = HostMemAppendBytes(recording.picture, {data, static_cast<size_t>(count)});
    if (recording.failure != kOk) return;
    uint8_t* size = recording.picture->data;
    StoreBig<uint16_t>(size, static_cast<uint16_t>(LoadBig<uint16_t>(size) + count));
}

// Columns `first` to `last` of 32-bit pixels, as one opcode of direct pixels placed on `place`, packed a row
// of planes at a time.
Result RecordPixelStrip(const PixMap& pixels, int first, int last, int components, const HostRect& place,
                        Region mask) {
    const int width = last - first;
    const uint16_t rowBytes = static_cast<uint16_t>(4 * width);
    const HostRect bounds = HostRect::OfSize(width, pixels.frameRect.Height());
    const bool hasMask = IsRegion(mask);
    EmitOpcode(hasMask ? kDirectBitsRegion : kDirectBitsRect);
    Emit(FieldWriter<50>()
             .U32(kDirectBaseAddress)
             .U16(rowBytes | 0x8000)
             .Rect(bounds)
             .U16(0)
             .U16(kPlanarPacking)
             .U32(0)
             .U32(Resolution{}.horizontal)
             .U32(Resolution{}.vertical)
             .U16(kRGBDirect)
             .U16(32)
             .U16(components)
             .U16(8)
             .Zeros(12));
    Emit(FieldWriter<18>().Rect(bounds).Rect(place).U16(components == 4 ? uint16_t(GraphicsMode::kCopy) : 0));
    if (hasMask) EmitRegion(mask, place);

    HostArray<uint8_t> planes;
    HostArray<uint8_t> packed;
    TRY(planes.Allocate(size_t(components) * width));
    TRY(packed.Allocate(PackBitsBound(planes.size())));
    const ConstPixelRows rows = RowsOf(pixels);
    for (int y = 0; y < bounds.Height(); ++y) {
        const uint8_t* row = rows[y] + 4 * first;
        for (int c = 0; c < components; ++c) {
            for (int x = 0; x < width; ++x) planes[c * width + x] = row[4 * x + 4 - components + c];
        }
        if (rowBytes < 8) {
            Emit(planes.Span());
            continue;
        }
        const Bytes run = PackBits(planes.Span(), packed.Span());
        if (rowBytes > 250) {
            Emit(FieldWriter<2>().U16(static_cast<uint16_t>(run.size())));
        } else {
            Emit(FieldWriter<1>().U8(static_cast<uint8_t>(run.size())));
        }
        Emit(run);
    }
    return kOk;
}

// Readers differ on when the count in front of a packed row is a word: some when the row's bytes in the
// pixel map are more than 250, others when its packed components are more than 200. A strip whose rows
// both take alike can be read by either.
bool CountsAgree(int width, int components) {
    return (4 * width > 250) == (components * width > 200);
}

// The pixels of `from` as 32-bit direct pixels. A row of a pixel map holds at most 0x3FFE bytes, so a wider
// image goes in strips side by side; so does one whose rows readers would count differently.
Result RecordPixels(const PixMap& source, const HostRect& from, const HostRect& to, GraphicsMode mode,
                    Region mask) {
    constexpr int kWidestStrip = 0x3FFE / 4;
    const HostRect present = from.Intersection(source.frameRect);
    if (present.IsEmpty() || to.IsEmpty()) return kOk;

    OwnedOffscreen pixels;
    TRY(HostImgNewOffscreen(pixels.Out(), 32, present));
    TRY(host::TransferToRect({source, present}, {pixels->pixMap, GraphicsMode::kCopy, nullptr}, present));
    const bool hasAlpha =
        source.Format() == 32 && source.pixelSize == 32 && mode != GraphicsMode::kSourceCopy;
    const int components = hasAlpha ? 4 : 3;
    for (int first = 0, last = 0; first < present.Width(); first = last) {
        last = std::min(first + kWidestStrip, present.Width());
        if (!CountsAgree(last - first, components)) last = first + (last - first) / 2;
        HostRect place = HostRect::Of(present.top, present.left + first, present.bottom, present.left + last);
        HostDrawMapRect(&place, from, to);
        TRY(RecordPixelStrip(pixels->pixMap, first, last, components, place, mask));
    }
    return kOk;
}

// Whether the mask leaves all of the placed image to be seen, so that the picture needs none.
bool IsWithin(const HostRect& source, const HostMatrix* matrix, Region mask) {
    if (!IsRegion(mask)) return true;
    HostRect placed = source;
    if (matrix) HostMatrixTransformRect(*matrix, &placed);
    return HostDrawRegionIsRect(mask) && HostDrawRegionBounds(mask).Intersection(placed) == placed;
}

// A 'raw ' image is decompressed and recorded as pixels.
Result RecordDecompressedImage(const DecompressRequest& request) {
    const HostRect image = request.desc->Bounds();
    const HostRect source = request.sourceRect ? request.sourceRect->Intersection(image) : image;
    if (source.IsEmpty()) return kOk;
    OwnedOffscreen pixels;
    TRY(HostImgNewOffscreen(pixels.Out(), 32, image));
    DecompressRequest into = request;
    into.destination = &pixels->pixMap;
    into.matrix = nullptr;
    into.mask = nullptr;
    into.sourceRect = nullptr;
    into.mode = GraphicsMode::kCopy;
    TRY(HostImgDecompressEx(into));
    HostRect to = source;
    if (request.matrix) HostMatrixTransformRect(*request.matrix, &to);
    const GraphicsMode mode = request.desc->depth == 32 ? request.mode : GraphicsMode::kSourceCopy;
    return RecordPixels(pixels->pixMap, source, to, mode,
                        IsWithin(source, request.matrix, request.mask) ? nullptr : request.mask);
}

// Other images are recorded as they are, also when their data comes through the loading procedure.
Result RecordCompressedImage(const DecompressRequest& request) {
    if (request.desc->codecType == "raw "_cc) return RecordDecompressedImage(request);
    if (request.desc->dataSize < 0) return kBadImageData;
    const size_t dataSize = static_cast<size_t>(request.desc->dataSize);
    if (!request.dataLoad && request.data.size() < dataSize) return kBadImageData;
    DataSource data = request.dataLoad ? DataSource(request.data.data(), request.dataLoad, dataSize)
                                       : DataSource(request.data);

    // The data follows the description and its extensions, without whatever room the handle has behind them.
    OwnedDesc stored;
    TRY(HostImgDescDuplicate(request.desc, stored.Out()));
    const size_t descSize = static_cast<size_t>(request.desc->descSize);
    TRY(HostUtilDescToBigEndian(stored));
    const HostRect source = request.sourceRect ? *request.sourceRect : request.desc->Bounds();
    const bool hasMask = !IsWithin(source, request.matrix, request.mask);
    const size_t maskSize = hasMask ? 10 : 0;
    const size_t length = 68 + maskSize + descSize + dataSize;
    if (length > kMaxBlockSize) return kImageTooLarge;

    FieldWriter<72> head;
    head.U32(static_cast<uint32_t>(length)).U16(0);
    const HostMatrix matrix = request.matrix ? *request.matrix : HostMatrix{};
    for (const auto& row : matrix.m) {
        for (const Fixed value : row) head.U32(static_cast<uint32_t>(value));
    }
    head.U32(0).Zeros(8).U16(static_cast<uint16_t>(request.mode)).Rect(source);
    head.U32(request.accuracy).U32(static_cast<uint32_t>(maskSize));
    EmitOpcode(kCompressedImage);
    Emit(head);
    if (hasMask) EmitRegion(request.mask, source);
    {
        const HandleLock lock(stored.Get());
        Emit(lock.Contents().first(descSize));
    }
    for (size_t left = dataSize; left > 0;) {
        Bytes piece;
        TRY(data.Peek(1, &piece));
        if (piece.empty()) return kBadImageData;
        piece = piece.first(std::min(piece.size(), left));
        Emit(piece);
        TRY(data.Skip(piece.size()));
        left -= piece.size();
    }
    return kOk;
}

Result StandardBits(const PixMap& source, const HostRect& from, const HostRect& to, GraphicsMode mode,
                    Region mask) {
    const Port port = HostDrawGetPort();
    if (!port) return kBadParameter;
    if (port->recording) return RecordPixels(source, from, to, mode, mask);
    return host::CopyPixelsInto(source, port->pixMap, from, to, mode, mask);
}

Result StandardCompressedImage(const DecompressRequest& request) {
    const Port port = HostDrawGetPort();
    if (!port) return kBadParameter;
    if (port->recording) return RecordCompressedImage(request);
    return host::DecompressInto(request);
}

// A recording keeps only erased rectangles: of all shapes, they are the only ones that the host makes.
Result StandardShape(uint16_t opcode, const HostRect& bounds, const ShapeDrawing* drawing) {
    const Port port = HostDrawGetPort();
    if (!port) return kBadParameter;
    if (!port->recording) {
        return drawing ? host::PaintArea(port->pixMap, drawing->area, drawing->ink)
                       : host::EraseInto(port->pixMap, bounds);
    }
    if (drawing || opcode != kEraseRect) return kUnsupportedFeature;
    EmitOpcode(kEraseRect);
    Emit(FieldWriter<8>().Rect(bounds));
    return kOk;
}

// A comment longer than its count can hold is refused.
Result StandardComment(int16_t kind, Bytes data) {
    if (!RecordingPort()) return kOk;
    if (data.size() > 0x7FFF) return kBadParameter;
    EmitOpcode(kLongComment);
    Emit(FieldWriter<4>().U16(static_cast<uint16_t>(kind)).U16(static_cast<uint16_t>(data.size())));
    Emit(data);
    return kOk;
}

}  // namespace

const DrawingProcs* ProcsFor(const PixMap& destination) {
    const Port port = HostDrawGetPort();
    if (!port || &destination != &port->pixMap || (!port->procs && !port->recording)) return nullptr;
    return &ProcsOf(port);
}

Result RecordClip(const HostRect& rect) {
    if (!RecordingPort()) return kOk;
    EmitOpcode(kClip);
    Emit(FieldWriter<10>().U16(10).Rect(rect));
    return kOk;
}

}  // namespace host::pict

using namespace host::pict;

void HostDrawStandardProcs(DrawingProcs* out) {
    *out = {.bits = StandardBits,
            .compressedImage = StandardCompressedImage,
            .shape = StandardShape,
            .comment = StandardComment,
            .putPictureData = StandardPutPictureData};
}

void HostDrawSetProcs(Port port, const DrawingProcs* procs) {
    if (port) port->procs = procs;
}

Result HostDrawOpenPort(PortRecord* port) {
    if (!port) return kBadParameter;
    *port = {};
    port->portRect = HostRect::Of(-kMaxCoordinate, -kMaxCoordinate, kMaxCoordinate, kMaxCoordinate);
    return kOk;
}

void HostDrawClosePort(PortRecord* port) {
    if (!port) return;
    if (HostDrawGetPort() == port) HostDrawSetPort(nullptr);
    host::DeleteRecord(std::exchange(port->recording, nullptr));
    HostDrawDisposeRegion(std::exchange(port->clipRegion, nullptr));
}

Result HostDrawBeginPicture(const PictureParams& params, Picture* out) {
    *out = nullptr;
    const Port port = HostDrawGetPort();
    if (!port || port->recording) return kBadParameter;
    if (params.frame.IsEmpty()) return kBadParameter;
    OwnedHandle picture;
    TRY(HostMemBlockFromBytes(FieldWriter<kPictureHeaderSize>().U16(kPictureHeaderSize).Rect(params.frame),
                              picture.Out()));
    host::OwnedRecord<PictureRecording> recording;
    TRY(host::NewRecord(recording.Out()));
    recording->picture = picture;
    port->recording = recording.Release();

    EmitOpcode(kVersion);
    Emit(FieldWriter<2>().U16(0x02FF));
    EmitOpcode(kHeader);
    Emit(FieldWriter<24>()
             .U16(0xFFFE)
             .U16(0)
             .U32(params.horizontalResolution)
             .U32(params.verticalResolution)
             .Rect(params.frame)
             .U32(0));
    TRY(RecordClip(IsRegion(port->clipRegion) ? HostDrawRegionBounds(port->clipRegion) : params.frame));
    *out = picture.Release();
    return kOk;
}

Result HostDrawEndPicture() {
    const Port port = RecordingPort();
    if (!port) return kBadParameter;
    EmitOpcode(kEndOfPicture);
    const Result failure = port->recording->failure;
    host::DeleteRecord(std::exchange(port->recording, nullptr));
    return failure;
}

void HostDrawDisposePicture(Picture picture) {
    HostMemDisposeBlock(picture);
}

Result HostDrawPictureComment(int16_t kind, Handle data) {
    const Port port = HostDrawGetPort();
    if (!port) return kBadParameter;
    const HandleLock lock(data);
    const auto comment = ProcsOf(port).comment;
    return comment ? comment(kind, data ? Bytes(lock.Contents()) : Bytes{}) : kOk;
}

}  // namespace zv
