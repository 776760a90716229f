// The codec writes straight into the destination when form, size, padding and clip allow it. Otherwise it
// writes into a buffer, which is then converted, transformed and clipped.
#include "frame/host/imaging.h"
#include "host/drawing/offscreen.h"
#include "host/drawing/region.h"
#include "host/drawing/row_access.h"
#include "host/drawing/transfer.h"
#include "host/imaging/decode_session.h"
#include "host/pictures/recorder.h"

namespace zv {
namespace {

using host::Affine;
using host::DecodeSession;

// Carries out one request. The constructor settles source, matrix and mode, and Run then tries the
// direct way before the buffered one. It keeps references to the request and its destination, so
// it must not outlive the call.
class Decompression {
public:
    explicit Decompression(const DecompressRequest& request)
        : request_(request),
          destination_(*request.destination),
          image_(request.desc->Bounds()),
          source_(request.sourceRect ? request.sourceRect->Intersection(image_) : image_),
          matrix_(request.matrix ? *request.matrix : HostMatrix{}),
          transform_(Affine::From(matrix_)),
          hasAlpha_(request.desc->depth == 32),
          mode_(host::IsBlend(request.mode) && !hasAlpha_ ? GraphicsMode::kCopy : request.mode) {}

    Result Run() {
        place_ = source_;
        placeIsWhole_ = transform_.TransformRect(&place_);
        TRY(host::NewVisibleRegion(destination_, place_, request_.mask, visible_.Out()));
        // Nothing visible counts as success, and no codec is opened for it.
        if (HostDrawRegionIsEmpty(visible_)) return kOk;

        TRY(session_.Open(request_));
        TRY(session_.Prepare(destination_, matrix_, mode_));
        DecodeSession::Output output;
        // A failed measurement is not final here, because DrawThroughBuffer prepares the codec
        // anew and measures again.
        if (session_.MeasureOutput(&output) != kOk || !CanDrawDirectly(output)) return DrawThroughBuffer();

        TRY(session_.Run(destination_, place_, output));
        // An image without alpha must not leave stray alpha values in the destination.
        if (!hasAlpha_) host::MakeOpaque(destination_, place_);
        return kOk;
    }

private:
    bool CanDrawDirectly(const DecodeSession::Output& output) const {
        // The visible region has to be exactly the place, since nothing clips what the codec
        // writes on this path.
        const bool isWhole = source_ == image_ && placeIsWhole_ && HostDrawRegionIsRect(visible_) &&
                             HostDrawRegionBounds(visible_) == place_;
        // The codec's output must already have the size of the place, so a scaled image passes
        // only if the codec does the scaling itself.
        if (!isWhole || !transform_.IsUpright() || output.image != place_.AtOrigin()) return false;
        if (host::IsBlend(mode_) && !(session_.Caps().capsFlags & kCapsBlends)) return false;
        if (!host::HasForm(destination_, session_.Format(), session_.Table())) return false;

        // Codecs write whole bytes, so only the padding bits at the end of a row may be touched in passing.
        const int bits = destination_.pixelSize;
        // At 1 bit per pixel every eighth column from the map's left edge starts a byte, at 4 bits
        // every second one, and at 8 or more each column does.
        const auto isOnByte = [&](int x) { return (x - destination_.frameRect.left) * bits % 8 == 0; };
        return isOnByte(place_.left) &&
               (isOnByte(place_.right) || place_.right == destination_.frameRect.right) &&
               output.padded.Height() == place_.Height() &&
               PackedRowBytes(output.padded.Width(), bits) == PackedRowBytes(place_.Width(), bits);
    }

    // The part of the image on which the visible pixels depend, if that is not all of it.
    Result FindNeededArea(Region* out) const {
        HostRect needed = HostDrawRegionBounds(visible_);
        const std::optional<Affine> back = transform_.Inverse();
        // Leaving `out` unset means that the whole image is needed, which is also the answer when
        // the matrix cannot be inverted.
        if (!back || !back->TransformRect(&needed)) return kOk;
        constexpr int kMargin = 2;  // for rounding and interpolation
        // Visible rows 10 to 20 of the image become 8 to 22, held within the image's edges.
        needed = HostRect::Of(std::max(needed.top - kMargin, 0), std::max(needed.left - kMargin, 0),
                              std::min<int>(needed.bottom + kMargin, image_.bottom),
                              std::min<int>(needed.right + kMargin, image_.right));
        // A reduction can round its edges by a whole destination pixel, which is more than the margin.
        const bool reduces = !transform_.IsUpright() || transform_.a < 1 || transform_.d < 1;
        return needed == image_ || reduces ? kOk : HostDrawRectRegion(needed, out);
    }

    // Prepares the codec again, for a buffer in the form that it chose.
    Result PrepareForBuffer() {
        // One pixel is enough, because the map only shows the codec the format and table. The real
        // buffer can be sized only after this preparation has been measured.
        OwnedOffscreen form;
        TRY(host::NewOffscreen(form.Out(), session_.Format(), HostRect::OfSize(1, 1), session_.Table()));
        if (session_.RequestsBuffer()) return session_.Prepare(form->pixMap, matrix_, GraphicsMode::kCopy);

        if (session_.Caps().capsFlags & kCapsScales && transform_.IsUpright()) {
            // Only the scale goes to the codec. The offset is left out, because the buffer starts
            // at its own origin and the transfer does the placing.
            const HostMatrix scaling = Affine{.a = transform_.a, .d = transform_.d}.ToMatrix();
            TRY(session_.Prepare(form->pixMap, scaling, GraphicsMode::kCopy));
            // The codec may withdraw its offer to scale once it sees the new form; it is then
            // prepared below at the image's own size.
            if (session_.Caps().capsFlags & kCapsScales) return kOk;
        }
        TRY(FindNeededArea(needed_.Out()));
        return session_.Prepare(form->pixMap, HostMatrix{}, GraphicsMode::kCopy, needed_);
    }

    Result DrawThroughBuffer() {
        TRY(PrepareForBuffer());
        DecodeSession::Output output;
        TRY(session_.MeasureOutput(&output));
        OwnedOffscreen buffer;
        TRY(host::NewOffscreen(buffer.Out(), session_.Format(), output.padded, session_.Table()));
        // The padded rectangle serves as the place, so the output starts at the buffer's top left.
        TRY(session_.Run(buffer->pixMap, output.padded, output));
        if (session_.Format() == kCMYK && destination_.Format() != kCMYK) TRY(ConvertFromCMYK(buffer));

        HostRect shown = source_;
        // Carries the source rectangle over to the codec's output, which may be scaled: columns 10
        // to 20 of an image 100 wide become 5 to 10 in an output 50 wide.
        HostDrawMapRect(&shown, image_, output.image);
        shown = shown.Intersection(output.image);
        // A narrow source can shrink to nothing in a reduced output.
        if (shown.IsEmpty()) return kOk;
        const host::TransferSource from{buffer->pixMap, shown, !hasAlpha_};
        const host::TransferTarget to{destination_, mode_, visible_};
        if (transform_.IsUpright() && placeIsWhole_) return host::TransferToRect(from, to, place_);
        // Goes from the buffer back to source coordinates and then through the request's matrix,
        // which undoes any scaling that the codec has already done.
        return host::TransferTransformed(from, to, Affine::FromRects(shown, source_).Then(transform_));
    }

    // Only the 'cmyk' decompressor knows the colours of inks.
    static Result ConvertFromCMYK(OwnedOffscreen& buffer) {
        OwnedDesc desc;
        TRY(HostImgDescForPixMap(buffer->pixMap, desc.Out()));
        // The description is built as that of raw pixels, with the buffer's row length in its data
        // size; only the codec type is changed so that the right decompressor is found.
        desc->codecType = kCMYK;
        OwnedOffscreen converted;
        TRY(HostImgNewOffscreen(converted.Out(), 32, buffer->portRect));
        TRY(HostImgDecompressEx({.desc = desc,
                                 .data = {buffer->pixMap.pixelBase, static_cast<size_t>(desc->dataSize)},
                                 .destination = &converted->pixMap}));
        // The new buffer has the same rectangle as the old, so the measured output still applies
        // to it.
        buffer = std::move(converted);
        return kOk;
    }

    const DecompressRequest& request_;
    const PixMap& destination_;
    const HostRect image_;
    const HostRect source_;
    const HostMatrix matrix_;
    const Affine transform_;
    const bool hasAlpha_;
    const GraphicsMode mode_;

    HostRect place_;  // of the source rectangle in the destination
    bool placeIsWhole_ = false;
    OwnedRegion visible_;
    // The session keeps this region in its parameters from Prepare until Run, so it has to outlive
    // PrepareForBuffer.
    OwnedRegion needed_;
    DecodeSession session_;
};

}  // namespace

Result HostImgDecompressEx(const DecompressRequest& request) {
    if (!request.desc || !request.destination) return kBadParameter;
    // The description is checked before its bounds are read.
    TRY(HostImgDescCheck(request.desc));
    if (request.desc->Bounds().IsEmpty()) return kBadImageDesc;
    // A destination with drawing procedures of its own gets the request through them, and nothing
    // is decoded here.
    if (const DrawingProcs* procs = host::pict::ProcsFor(*request.destination))
        return procs->compressedImage(request);
    return host::DecompressInto(request);
}

// Skips both the drawing procedures and the checks above, so the caller must supply a valid
// description and destination.
Result host::DecompressInto(const DecompressRequest& request) {
    if (request.destination->Format() != kCMYK) TRY(host::CheckDrawable(*request.destination));
    return Decompression(request).Run();
}

}  // namespace zv
