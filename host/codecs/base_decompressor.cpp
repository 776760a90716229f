// 'imdc'/'base': turns the host's two calls into those that a sub-codec answers.
#include "frame/dispatch.h"
#include "frame/host/codec.h"
#include "host/components/built_in.h"

namespace zv::host {
namespace {

Result PrepareDecompress(TargetedStorage& self, BandDecodeParams& params) {
    return Call(self.target, codec::Preflight, &params);
}

Result BandDecompress(TargetedStorage& self, BandDecodeParams& params) {
    SubCodecRecordInfo info;
    TRY(Call(self.target, codec::GetDecompressRecordSize, &info));
    HostArray<uint8_t> privateRecord;
    TRY(privateRecord.AllocateZeroed(info.privateRecordSize));

    BandDrawRecord band{.destBase = params.dstPixMap.pixelBase,
                        .destRowBytes = params.dstPixMap.rowBytes,
                        .dataPtr = params.dataPtr,
                        .dataLoadHook = params.dataLoadHook,
                        .privateRecord = privateRecord.data()};
    Result result = Call(self.target, codec::BeginBand, &params, &band, 0);
    if (result == kOk) result = Call(self.target, codec::DrawBand, &band);
    result =
        FirstFailure(result, Call(self.target, codec::EndBand, &band, result, kSourceAndDestinationDone));
    HostImgDecompressDone(params.sequenceId, result, kSourceAndDestinationDone, params.completionHook);
    return result;
}

// Every band is done when its call returns, so StatusCheck never finds the codec busy.
// clang-format off
using Table = SelectorTable<TargetedStorage, 0x10000,
    On<generic::SetTarget, StoreTargetInstance>,
    On<codec::PrepareDecompress, PrepareDecompress>,
    On<codec::BandDecompress, BandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>>;
// clang-format on

}  // namespace

Result DispatchBaseDecompressor(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
