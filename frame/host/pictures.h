// Recording pictures, and drawing through procedures that a port may replace.
//
// While a port records a picture, what is drawn into its pixel map goes into the picture in place of the
// pixels: pixels and 'raw ' images as pixel opcodes, other compressed images as they are (opcode 0x8200),
// clips and comments. A port whose procedures are replaced has what is drawn into it handed to those
// instead, and the standard procedures do what the host would have done.
#pragma once

#include "frame/host/imaging.h"
#include "frame/host/movies.h"

namespace zv {

struct DrawingProcs {
    // Pixels copied into the port's pixel map.
    Result (*bits)(const PixMap& source, const HostRect& from, const HostRect& to, GraphicsMode mode,
                   Region mask) = nullptr;
    // A compressed image drawn into the port's pixel map: the request's destination.
    Result (*compressedImage)(const DecompressRequest& request) = nullptr;
    // Drawing that is neither: lines, shapes, regions and text, each with the opcode that draws it and the
    // bounds of what it covers. `drawing` is what the host needs to draw it, which only the standard
    // procedure reads; erasing a rectangle to white (HostDrawEraseRect) comes without one.
    Result (*shape)(uint16_t opcode, const HostRect& bounds, const struct ShapeDrawing* drawing) = nullptr;
    Result (*comment)(int16_t kind, Bytes data) = nullptr;
    // Where the data of a picture being recorded goes, block by block; the standard one appends it to the
    // picture.
    void (*putPictureData)(const uint8_t* data, int16_t count) = nullptr;
};

void HostDrawStandardProcs(DrawingProcs* out);
// The procedures stay the caller's; null gives back the standard ones.
void HostDrawSetProcs(Port port, const DrawingProcs* procs);

// A port that has no pixels of its own, for recording or for looking at what a picture draws. Its rectangle
// is all the plane; it has no clip.
Result HostDrawOpenPort(PortRecord* port);
void HostDrawClosePort(PortRecord* port);

struct PictureParams {
    HostRect frame;
    Fixed horizontalResolution = Resolution{}.horizontal;
    Fixed verticalResolution = Resolution{}.vertical;
    int16_t version = 0;
    int16_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

// Records into the current port until EndPicture. The picture holds its 10-byte header from the start; with
// the standard procedure it gathers the data too, and its size field counts it, wrapping at 65536.
Result HostDrawBeginPicture(const PictureParams& params, Picture* out);
// Ends the recording in the current port. The picture stays the caller's.
Result HostDrawEndPicture();
void HostDrawDisposePicture(Picture picture);

// Recorded while the port records, else handed to its comment procedure.
Result HostDrawPictureComment(int16_t kind, Handle data);

// The picture of a file, from byte 512 on.
Result HostImgReadPictFile(Handle fileRef, FourCC refType, Picture* out);

// Draws a picture into the current port, on `destination`; into a port of indices what it draws is dithered,
// whatever its modes.
Result HostImgDrawPictDithered(Picture picture, const HostRect& destination);

}  // namespace zv
