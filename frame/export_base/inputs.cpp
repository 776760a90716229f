// Setting and getting an input of compressed data. Every setter first forgets the input there was.
#include "frame/export_base/export_base.h"

namespace zv {

Result ExportBaseSetInputDataRef(ExportBase& self, Handle reference, FourCC type, ImageDescHandle desc) {
    self.input = {};
    if (!reference || type == 0 || !desc) return kBadParameter;
    ExportInput input;
    input.dataRefType = type;
    TRY(HostMemDuplicateBlock(reference, input.dataRef.Out()));

    const Component handler = HostDataRefFindHandler(type);
    if (handler == kNoComponent) return kNoDataHandler;
    TRY(HostCompOpen(handler, input.handler.Out()));
    TRY(Call(input.handler, data_handler::SetReference, input.dataRef));
    TRY(Call(input.handler, data_handler::OpenRead));
    TRY(HostImgDescDuplicate(desc, input.desc.Out()));
    self.input = std::move(input);
    return kOk;
}

Result ExportBaseGetInputDataRef(ExportBase& self, Handle* reference, FourCC* type) {
    if (!reference && !type) return kBadParameter;
    StoreIfWanted(type, self.input.dataRefType);
    return reference ? HostMemDuplicateBlock(self.input.dataRef, reference) : kOk;
}

Result ExportBaseSetInputFile(ExportBase& self, const FileSpec& file, ImageDescHandle desc) {
    self.input = {};
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    return Call(self.target, exporter::SetInputDataRef, alias, kAliasRef, desc);
}

Result ExportBaseSetInputHandle(ExportBase& self, Handle data, ImageDescHandle desc) {
    self.input = {};
    if (!data) return kBadParameter;
    OwnedHandle reference;
    TRY(HostDataRefFromHandle(data, reference.Out()));
    return Call(self.target, exporter::SetInputDataRef, reference, kHandleRef, desc);
}

Result ExportBaseSetInputPtr(ExportBase& self, const uint8_t* data, uint32_t size, ImageDescHandle desc) {
    self.input = {};
    if (!data || size == 0 || !desc) return kBadParameter;
    TRY(HostImgDescDuplicate(desc, self.input.desc.Out()));
    self.input.data = {data, size};
    return kOk;
}

Result ExportBaseGetInputPtr(ExportBase& self, const uint8_t** data, uint32_t* size) {
    if ((!data && !size) || self.input.data.empty()) return kBadParameter;
    StoreIfWanted(data, self.input.data.data());
    StoreIfWanted(size, self.input.data.size());
    return kOk;
}

Result ExportBaseSetInputOffsetAndLimit(ExportBase& self, uint32_t offset, uint32_t limit) {
    if (limit < offset) return kBadParameter;
    self.input.offset = offset;
    self.input.limit = limit;
    return kOk;
}

Result ExportBaseGetInputOffsetAndLimit(ExportBase& self, uint32_t* offset, uint32_t* limit) {
    StoreIfWanted(offset, self.input.offset);
    StoreIfWanted(limit, self.input.limit);
    return kOk;
}

}  // namespace zv
