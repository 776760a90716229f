// The data handler for a block in memory, which stays its owner's.
#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "host/components/built_in.h"
#include "host/test_controls.h"

namespace zv::host {
namespace {

struct HandleHandler : ComponentStorageHeader {
    Handle data = nullptr;
};

// A reference of the wrong size leaves the old block in place, while one that holds a null handle
// clears it and fails.
Result SetReference(HandleHandler& self, Handle reference) {
    return HostDataRefResolveHandle(reference, &self.data);
}

// Reading and writing need no state of their own, so one function serves both. It fails until a
// reference has been set.
Result OpenEitherSide(HandleHandler& self) {
    return self.data ? kOk : kUnresolvedDataRef;
}

Result CloseWrite() {
    return HostTestControls().failedWrite.Strikes() ? kIOFailed : kOk;
}

Result GetDataSize(HandleHandler& self, uint32_t& size) {
    size = HostMemBlockSize(self.data);
    return kOk;
}

// New bytes are zeros, as in a file.
Result SetDataSize(HandleHandler& self, uint32_t size) {
    // Taken before the resize, since it marks where the new bytes begin: growing from 4 to 10
    // clears bytes 4 to 9.
    const size_t oldSize = HostMemBlockSize(self.data);
    TRY(HostMemSetBlockSize(self.data, size));
    if (size > oldSize) std::ranges::fill(ContentsOf(self.data).subspan(oldSize), 0);
    return kOk;
}

Result ReadAt(HandleHandler& self, uint8_t* buffer, uint32_t offset, uint32_t size) {
    if (HostTestControls().failedRead.Strikes()) return kIOFailed;
    const Bytes all = ContentsOf(self.data);
    // The offset is limited to the size, because a subspan that starts past the end is undefined.
    // With 10 bytes, offset 8 and size 4, two bytes are copied and the result is kEndOfData;
    // offset 20 copies none.
    const Bytes rest = all.subspan(std::min<size_t>(offset, all.size()));
    std::copy_n(rest.data(), std::min<size_t>(size, rest.size()), buffer);
    return size <= rest.size() ? kOk : kEndOfData;
}

Result WriteAt(HandleHandler& self, const uint8_t* data, uint32_t offset, uint32_t size) {
    if (HostTestControls().failedWrite.Strikes()) return kIOFailed;
    // A write past the end first fills the gap with zeros. It also keeps the subtraction below
    // from wrapping under zero.
    if (offset > HostMemBlockSize(self.data)) TRY(SetDataSize(self, offset));
    // Only the part that overlaps old bytes is replaced and the rest is added: 6 bytes written at
    // 8 in a block of 10 replace 2 and leave 14.
    const size_t replaced = std::min<size_t>(size, HostMemBlockSize(self.data) - offset);
    return HostMemReplaceBytes(self.data, offset, replaced, {data, size});
}

// clang-format off
using Table = SelectorTable<HandleHandler, 0x10000,
    On<data_handler::OpenWrite, OpenEitherSide>,
    On<data_handler::CloseWrite, CloseWrite>,
    On<data_handler::OpenRead, OpenEitherSide>,
    On<data_handler::CloseRead, SelectorNoOp>,
    On<data_handler::SetReference, SetReference>,
    On<data_handler::ReadAt, ReadAt>,
    On<data_handler::GetDataSize, GetDataSize>,
    On<data_handler::WriteAt, WriteAt>,
    On<data_handler::SetDataSize, SetDataSize>>;
// clang-format on

}  // namespace

Result DispatchHandleHandler(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
