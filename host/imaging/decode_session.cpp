/*
 * Drives one codec through the decoding of one image. Opening copies the description, finds a
 * colour table and a codec, and fills the parameters that do not depend on the destination.
 * Preparing adds those that do and lets the codec answer in the same records. Measuring, choosing
 * the table and running all read these answers, so they need a successful preparation first, and a
 * later one replaces what an earlier one learnt.
 */
#include "host/imaging/decode_session.h"

#include <cstring>

#include "host/drawing/color_table.h"
#include "host/drawing/transfer.h"
#include "host/imaging/codec_lookup.h"
#include "host/test_controls.h"

namespace zv::host {

Result DecodeSession::Open(const DecompressRequest& request) {
    TRY(HostImgDescDuplicate(request.desc, desc_.Out()));
    TRY(HostImgDescGetColorTable(desc_, table_.Out()));
    TRY(UseCodec(kDecompressorType, desc_->codecType, request.codec, opened_, &codec_));

    const uint32_t id = NewSequenceId();
    // The record points at this object's own caps_, port_ and matrix_, so the session must stay at
    // its address for as long as params_ is in use.
    params_ = {.sequenceId = id,
               .imageDesc = desc_,
               .imageSerial = id,
               .capabilities = &caps_,
               .progressHook = request.progress,
               .dstPort = &port_,
               .sourceArea = desc_->Bounds(),
               .matrix = &matrix_,
               .accuracy = request.accuracy};
    return ConnectData(request);
}

Result DecodeSession::ConnectData(const DecompressRequest& request) {
    Bytes data = request.data.first(std::min(request.data.size(), kMaxBlockSize));
    params_.dataLoadHook = request.dataLoad;
    if (!request.dataLoad && HostTestControls().forcesDataLoading) {
        desc_->dataSize = static_cast<int32_t>(data.size());
        // The lambda keeps its own copy of the view, so it still reads the caller's bytes after
        // `data` is turned to the window below. The bytes themselves are not copied and must
        // outlive the decoding.
        TRY(window_.Open(data.size(), [data](uint32_t offset, MutableBytes buffer) {
            std::ranges::copy(data.subspan(offset, buffer.size()), buffer.begin());
            return kOk;
        }));
        data = window_.Beginning();
        params_.dataLoadHook = window_.Hook();
    }
    params_.dataPtr = data.data();
    params_.bufferBytes = static_cast<int32_t>(data.size());
    return kOk;
}

Result DecodeSession::Prepare(const PixMap& destination, const HostMatrix& matrix, GraphicsMode mode,
                              Region clip) {
    // Assigning the whole record wipes the answers of an earlier call. The image's depth stands as
    // the wanted format unless the codec changes it, and ChooseFormat falls back on it when no
    // list is offered.
    caps_ = {.wantedPixelSize = desc_->depth};
    matrix_ = matrix;
    port_ = {destination, destination.frameRect};
    params_.dstPixMap = destination;
    params_.matrixKind = HostMatrixType(matrix);
    params_.decodeOptions = IsBlend(mode) ? static_cast<uint16_t>(mode) : 0;
    params_.clipRegion = clip;
    params_.firstRow = 0;
    params_.endRow = desc_->height;
    params_.bandFlags = kFirstBand | kLastBand | (clip ? kClipGiven : 0);
    params_.bandRect = desc_->Bounds();
    HostMatrixTransformRect(matrix, &params_.bandRect);
    params_.colorSpaceInfo = nullptr;
    // RequestsBuffer tests this width, so a value left from an earlier call would pass for a new
    // request.
    params_.requestedBufferWidth = params_.requestedBufferHeight = 0;

    TRY(Call(codec_, codec::PrepareDecompress, &params_));
    format_ = ChooseFormat(destination);
    return HostImgPixelFormatDepth(format_) != 0 ? kOk : kUnsupportedDepth;
}

// Of the formats on offer the destination's own, or else the first.
PixelFormat DecodeSession::ChooseFormat(const PixMap& destination) const {
    const Bytes list = ContentsOf(params_.colorSpaceInfo);
    PixelFormat chosen = 0;
    for (size_t at = 0; at + sizeof chosen <= list.size(); at += sizeof chosen) {
        PixelFormat offered = 0;
        std::memcpy(&offered, &list[at], sizeof offered);
        // A zero entry ends the list early, and the loop condition ignores a tail shorter than one
        // entry.
        if (offered == 0) break;
        if (chosen == 0 || offered == destination.Format()) chosen = offered;
    }
    return chosen != 0 ? chosen : caps_.wantedPixelSize;
}

// Indices mean what the description's table says, if the image is one of indices at all.
const ColorTable* DecodeSession::Table() const {
    const ColorTable* standard = StandardColorTable(format_);
    // The description's own table counts only if the output has the image's depth; at another
    // depth the indices follow the format's standard table.
    const bool isOwnForm = HostImgPixelFormatDepth(desc_->depth) == HostImgPixelFormatDepth(format_);
    return standard && table_ && isOwnForm ? &*table_.Get() : standard;
}

Result DecodeSession::MeasureOutput(Output* out) const {
    out->image = desc_->Bounds();
    if (RequestsBuffer()) {
        out->image = params_.requestedRect;
    } else if (caps_.capsFlags & kCapsScales) {
        if (!HostMatrixTransformRect(matrix_, &out->image)) return kImageTooLarge;
        out->image = out->image.AtOrigin();
    }

    // Without a requested buffer the padding is added to the image's size: 100 columns and a
    // padWidth of 4 give a padded width of 104.
    const int64_t width = RequestsBuffer() ? params_.requestedBufferWidth : out->image.right + caps_.padWidth;
    const int64_t height =
        RequestsBuffer() ? params_.requestedBufferHeight : out->image.bottom + caps_.padHeight;
    if (width > kMaxCoordinate || height > kMaxCoordinate) return kImageTooLarge;
    out->padded = HostRect::OfSize(int(width), int(height));
    return !out->image.IsEmpty() && out->padded.Contains(out->image) ? kOk : kBadImageData;
}

Result DecodeSession::Run(const PixMap& destination, const HostRect& place, const Output& output) {
    params_.dstPixMap = destination;
    // Only the copy in params_ is relabelled; the caller's map keeps its format.
    params_.dstPixMap.pixelFormatCode = format_ == 24 ? 32 : format_;
    port_ = {params_.dstPixMap, output.padded};

    // The rows of a band are the image's, or those of a requested buffer.
    const HostRect& rowSpan = RequestsBuffer() ? output.padded : output.image;
    const int rows = RequestsBuffer() ? rowSpan.Height() : desc_->height;
    const bool isBanded = HostTestControls().smallestBands && caps_.bandRowsMin > 0;
    const int bandRows = isBanded ? caps_.bandRowsMin : rows;
    // Scales a row of the codec's to one of the destination: with 100 rows shown on 50, row 30
    // lands 15 below the top. The end of a band and the start of the next come from the same sum,
    // so bands meet without gap or overlap.
    const auto outputRow = [&](int row) { return place.top + int(int64_t{row} * rowSpan.Height() / rows); };

    for (int row = 0; row < rows; row += bandRows) {
        params_.firstRow = row;
        params_.endRow = std::min(row + bandRows, rows);
        // Keeps only the clip bit from Prepare, then marks the ends afresh. A single band gets
        // both marks.
        params_.bandFlags &= kClipGiven;
        params_.bandFlags |= (row == 0 ? kFirstBand : 0) | (params_.endRow == rows ? kLastBand : 0);
        params_.bandRect =
            HostRect::Of(outputRow(row), place.left, outputRow(params_.endRow), place.left + rowSpan.Width());
        TRY(Call(codec_, codec::BandDecompress, &params_));
    }
    return kOk;
}

}  // namespace zv::host
