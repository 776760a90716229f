/*
 * Gives importer components their common behaviour: opening the data, reading within a window of
 * it, and keeping the drawing state. A selector table leads each call to a function that works on
 * one shared BaseImporter record. Questions that a more specific importer may answer differently
 * go through self.target instead of straight to the function here. The geometry builds up that
 * way, from image description to full bounds, source rectangle and drawn bounds. Data must be set
 * before it can be read.
 */
#include "host/importer/base_importer.h"

#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "frame/shared_bodies.h"
#include "host/components/built_in.h"
#include "host/drawing/region.h"

namespace zv::host {
namespace {

// The data.

Result SetDataRef(BaseImporter& self, Handle reference, FourCC type) {
    if (!reference) return kBadParameter;
    OwnedHandle copy;
    OwnedInstance handler;
    TRY(HostMemDuplicateBlock(reference, copy.Out()));
    TRY(HostDataRefOpenHandler(reference, type, handler.Out()));
    TRY(Call(handler, data_handler::OpenRead));
    // The record changes only from here on, so a failure above leaves the former data in use. New
    // data also resets the window and the image index, which belonged to the old.
    self.dataRef = std::move(copy);
    self.dataRefType = type;
    self.handler = std::move(handler);
    self.offset = 0;
    self.limit = INT64_MAX;
    self.imageIndex = 1;
    return kOk;
}

Result GetDataRef(BaseImporter& self, Handle* reference, FourCC* type) {
    if (!self.dataRef) return kBadParameter;
    StoreIfWanted(type, self.dataRefType);
    // A caller that wants only the type passes a null `reference`; otherwise it receives a copy of
    // its own to free.
    return reference ? HostMemDuplicateBlock(self.dataRef, reference) : kOk;
}

Result SetOffsetAndLimit64(BaseImporter& self, int64_t offset, int64_t limit) {
    // The limit is an end position in the data, not a length, so it may equal the offset but not
    // precede it.
    if (offset < 0 || limit < offset) return kBadParameter;
    self.offset = offset;
    self.limit = limit;
    return kOk;
}

Result SetOffsetAndLimit(BaseImporter& self, uint32_t offset, uint32_t limit) {
    // Goes through the target, so an importer that overrides the 64-bit call sees the 32-bit one
    // too.
    return Call(self.target, importer::SetDataRefOffsetAndLimit64, offset, limit);
}

Result GetOffsetAndLimit64(BaseImporter& self, int64_t* offset, int64_t* limit) {
    StoreIfWanted(offset, self.offset);
    StoreIfWanted(limit, self.limit);
    return kOk;
}

Result GetDataOffsetAndSize(BaseImporter& self, uint32_t* offset, uint32_t* size) {
    if (!self.handler) return kBadParameter;
    uint32_t total = 0;
    TRY(Call(self.handler, data_handler::GetDataSize, &total));
    // Zero, because ReadData adds self.offset itself and callers count from the window's start.
    StoreIfWanted(offset, 0);
    // With 1000 bytes of data, an offset of 100 and a limit of 600 the size is 500. An offset
    // beyond the end gives 0, not a negative size.
    StoreIfWanted(size, std::max<int64_t>(std::min<int64_t>(total, self.limit) - self.offset, 0));
    return kOk;
}

Result ReadData(BaseImporter& self, uint8_t* buffer, uint32_t offset, uint32_t size) {
    if (!self.handler || (!buffer && size != 0)) return kBadParameter;
    // What is left behind the requested position: offset 100, limit 600 and a read at 450 leave 50
    // bytes. The cap also keeps positions within 32 bits.
    const int64_t room = std::min<int64_t>(self.limit, UINT32_MAX) - self.offset - offset;
    const auto count = static_cast<uint32_t>(std::clamp<int64_t>(room, 0, size));
    if (count != 0) TRY(Call(self.handler, data_handler::ReadAt, buffer, self.offset + offset, count));
    // A read cut short by the window still delivers the bytes that were there, but reports the end
    // of the data.
    return count == size ? kOk : kEndOfData;
}

// The images.

Result CountOneImage(BaseImporter&, uint32_t& count) {
    count = 1;
    return kOk;
}

Result SetImageIndex(BaseImporter& self, uint32_t index) {
    uint32_t count = 1;
    // The target is asked for its count only when the index is above 1, so importers of single
    // images are spared the call.
    if (index > count) TRY(Call(self.target, importer::ImageCount, &count));
    if (index > count) return kBadParameter;
    self.imageIndex = index;
    return kOk;
}

Result AnswerNoProfile(BaseImporter&, Handle& profile) {
    profile = nullptr;
    return kOk;
}

// The geometry.

Result GetFullBounds(BaseImporter& self, HostRect& bounds) {
    OwnedDesc desc;
    TRY(Call(self.target, importer::GetImageDesc, desc.Out()));
    // The description comes from the target, so its structure is checked before its bounds are
    // used.
    TRY(HostImgDescCheck(desc));
    bounds = desc->Bounds();
    return bounds.IsEmpty() ? kBadImageDesc : kOk;
}

Result GetSourceRect(BaseImporter& self, HostRect& rect) {
    HostRect bounds;
    TRY(Call(self.target, importer::GetFullBounds, &bounds));
    rect = self.sourceRect.value_or(bounds);
    // The full bounds are already in `rect`, so they remain if the target has no default of its
    // own. A rectangle set by the caller goes before both.
    if (!self.sourceRect) TRY(Allow(kBadSelector, Call(self.target, importer::DefaultSourceRect, &rect)));
    // Applies to a set rectangle as well as to a default, so the result never reaches outside the
    // image.
    rect = rect.Intersection(bounds);
    return kOk;
}

Result GetMatrix(BaseImporter& self, HostMatrix& matrix) {
    matrix = self.matrix.value_or(HostMatrix{});
    // The identity matrix is stored first and stands if the target does not know the selector;
    // other errors are passed on.
    return self.matrix ? kOk : Allow(kBadSelector, Call(self.target, importer::DefaultMatrix, &matrix));
}

Result GetGraphicsMode(BaseImporter& self, GraphicsMode& mode) {
    mode = self.graphicsMode.value_or(GraphicsMode::kCopy);
    if (self.graphicsMode) return kOk;
    return Allow(kBadSelector, Call(self.target, importer::DefaultGraphicsMode, &mode, nullptr));
}

Result GetDrawBounds(BaseImporter& self, HostRect& bounds) {
    HostMatrix matrix;
    TRY(Call(self.target, importer::GetSourceRect, &bounds));
    TRY(Call(self.target, importer::GetMatrix, &matrix));
    // Transforms the source rectangle in place and fails if the result cannot be represented.
    return HostMatrixTransformRect(matrix, &bounds) ? kOk : kImageTooLarge;
}

// A null pointer brings the default back.
template <class T, std::optional<T> BaseImporter::*field>
Result SetOptional(BaseImporter& self, const T* value) {
    self.*field = value ? std::optional(*value) : std::nullopt;
    return kOk;
}

// The drawing state.

Result SetGraphicsMode(BaseImporter& self, GraphicsMode mode) {
    self.graphicsMode = mode;
    return kOk;
}

Result SetClipRegion(BaseImporter& self, Region clip) {
    // The region is copied, so the caller may change or free its own afterwards.
    return host::CopyRegion(clip, self.clip.Out());
}

Result GetClipRegion(BaseImporter& self, Region& clip) {
    return host::CopyRegion(self.clip, &clip);
}

Result SetDrawTarget(BaseImporter& self, Port port, Device) {
    // Only the port is kept, without ownership. The device is dropped, and GetDrawTarget answers
    // kNoDevice.
    self.drawTarget = port;
    return kOk;
}

Result GetDrawTarget(BaseImporter& self, Port* port, Device* device) {
    StoreIfWanted(port, self.drawTarget);
    StoreIfWanted(device, kNoDevice);
    return kOk;
}

Result SetProgressCallback(BaseImporter& self, const ProgressHook* hook) {
    self.progress = hook ? *hook : ProgressHook{};
    return kOk;
}

Result GetDrawOptionFlag(BaseImporter& self, bool& needsOtherData) {
    // Both must hold: the target can name another data reference for the image, and it reports the
    // end of the data when asked where the image lies. The null pointers ask for the result code
    // alone.
    needsOtherData = CallGenericCanDo(self.target, importer::GetImageDataRef.number) &&
                     Call(self.target, importer::GetDataOffsetAndSize, nullptr, nullptr) == kEndOfData;
    return kOk;
}

// clang-format off
using Table = SelectorTable<BaseImporter, 0x10000,
    On<generic::SetTarget, StoreTargetInstance>,
    On<importer::SetDataRef, SetDataRef>,
    On<importer::GetDataRef, GetDataRef>,
    On<importer::GetDataOffsetAndSize, GetDataOffsetAndSize>,
    On<importer::ReadData, ReadData>,
    On<importer::SetClipRegion, SetClipRegion>,
    On<importer::GetClipRegion, GetClipRegion>,
    On<importer::SetSourceRect, SetOptional<HostRect, &BaseImporter::sourceRect>>,
    On<importer::GetSourceRect, GetSourceRect>,
    On<importer::GetFullBounds, GetFullBounds>,
    On<importer::Draw, BaseImporterDraw>,
    On<importer::SetDrawTarget, SetDrawTarget>,
    On<importer::GetDrawTarget, GetDrawTarget>,
    On<importer::SetMatrix, SetOptional<HostMatrix, &BaseImporter::matrix>>,
    On<importer::GetMatrix, GetMatrix>,
    On<importer::SetGraphicsMode, SetGraphicsMode>,
    On<importer::GetGraphicsMode, GetGraphicsMode>,
    On<importer::SetProgressCallback, SetProgressCallback>,
    On<importer::SetDataRefOffsetAndLimit, SetOffsetAndLimit>,
    On<importer::GetMetadata, SelectorNoOp>,
    On<importer::ImageCount, CountOneImage>,
    On<importer::SetImageIndex, SetImageIndex>,
    On<importer::GetImageIndex, GetStorageField<&BaseImporter::imageIndex>>,
    On<importer::SetDataRefOffsetAndLimit64, SetOffsetAndLimit64>,
    On<importer::GetDataRefOffsetAndLimit64, GetOffsetAndLimit64>,
    On<importer::GetColorProfile, AnswerNoProfile>,
    On<importer::GetDrawBounds, GetDrawBounds>,
    On<importer::SetFlags, SetStorageField<&BaseImporter::flags>>,
    On<importer::GetFlags, GetStorageField<&BaseImporter::flags>>,
    On<importer::GetDrawOptionFlag, GetDrawOptionFlag>>;
// clang-format on

}  // namespace

Result DispatchBaseImporter(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
