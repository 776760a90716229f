#include "frame/export_base/export_base.h"

namespace zv {
namespace {

Result FillTypeAndCreatorIfUnset(ExportBase& self) {
    if (self.fileType != 0 || self.creator != 0) return kOk;
    return Allow(kBadSelector,
                 Call(self.target, exporter::DefaultTypeAndCreator, &self.fileType, &self.creator));
}

Result MakeFile(ComponentInstance handler, FourCC type, FourCC creator) {
    const Result made = Call(handler, data_handler::MakeFileWithFlags, creator, true, 1);
    TRY(made != kBadSelector ? made : Call(handler, data_handler::MakeFile, creator, true));
    return Allow(kBadSelector, Call(handler, data_handler::SetTypeCode, type));
}

Result OpenForWriting(ExportBase& self) {
    ExportOutput& output = self.output;
    FourCC type = 0;
    FourCC creator = 0;
    TRY(Call(self.target, exporter::GetOutputTypeAndCreator, &type, &creator));

    const Result opened = Call(output.handler, data_handler::OpenWrite);
    if (opened == kFileNotFound) {
        TRY(MakeFile(output.handler, type, creator));
        TRY(Call(output.handler, data_handler::OpenWrite));
    } else {
        TRY(opened);
        if (output.truncate) TRY(Call(output.handler, data_handler::SetDataSize, output.offset));
        Ignore(Call(output.handler, data_handler::SetTypeCode, type));
    }
    output.isOpenForWriting = true;
    return kOk;
}

// Both the limit and the 32 bits of a handler's offsets bound the output.
Result CheckRange(const ExportOutput& output, uint32_t position, uint32_t size) {
    const uint64_t end = uint64_t{position} + size;
    return end > output.limit || output.offset + end > UINT32_MAX ? kPastOutputLimit : kOk;
}

}  // namespace

Result ExportBaseSetOutputDataRef(ExportBase& self, Handle reference, FourCC type) {
    if (!reference || type == 0) return kBadParameter;
    self.output = {};
    ExportOutput output;
    output.dataRefType = type;
    output.truncate = true;
    TRY(HostMemDuplicateBlock(reference, output.dataRef.Out()));
    TRY(HostDataRefOpenHandler(output.dataRef, type, output.handler.Out()));
    self.output = std::move(output);
    return kOk;
}

Result ExportBaseGetOutputDataRef(ExportBase& self, Handle* reference, FourCC* type) {
    if ((!reference && !type) || !self.output.dataRef) return kBadParameter;
    StoreIfWanted(type, self.output.dataRefType);
    return reference ? HostMemDuplicateBlock(self.output.dataRef, reference) : kOk;
}

Result ExportBaseSetOutputFile(ExportBase& self, const FileSpec& file) {
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    return Call(self.target, exporter::SetOutputDataRef, alias, kAliasRef);
}

Result ExportBaseSetOutputHandle(ExportBase& self, Handle data) {
    if (!data) return kBadParameter;
    OwnedHandle reference;
    TRY(HostDataRefFromHandle(data, reference.Out()));
    return Call(self.target, exporter::SetOutputDataRef, reference, kHandleRef);
}

Result ExportBaseSetOutputOffsetAndLimit(ExportBase& self, uint32_t offset, uint32_t limit, bool truncate) {
    self.output.offset = offset;
    self.output.limit = limit;
    self.output.truncate = truncate;
    return kOk;
}

Result ExportBaseGetOutputOffsetAndLimit(ExportBase& self, uint32_t* offset, uint32_t* limit,
                                         bool* truncate) {
    StoreIfWanted(offset, self.output.offset);
    StoreIfWanted(limit, self.output.limit);
    StoreIfWanted(truncate, self.output.truncate);
    return kOk;
}

Result ExportBaseSetOutputTypeAndCreator(ExportBase& self, FourCC type, FourCC creator) {
    if (type == 0 && creator == 0) return kBadParameter;
    if (type == 0 || creator == 0) TRY(FillTypeAndCreatorIfUnset(self));
    if (type != 0) self.fileType = type;
    if (creator != 0) self.creator = creator;
    return kOk;
}

Result ExportBaseGetOutputTypeAndCreator(ExportBase& self, FourCC* type, FourCC* creator) {
    if (!type && !creator) return kBadParameter;
    TRY(FillTypeAndCreatorIfUnset(self));
    StoreIfWanted(type, self.fileType);
    StoreIfWanted(creator, self.creator);
    return kOk;
}

Result ExportBaseWriteOutputData(ExportBase& self, const uint8_t* data, uint32_t size) {
    ExportOutput& output = self.output;
    if (!output.handler || (!data && size != 0)) return kBadParameter;
    if (!output.isOpenForWriting) TRY(OpenForWriting(self));
    TRY(CheckRange(output, output.position, size));
    TRY(Call(output.handler, data_handler::WriteAt, data, output.offset + output.position, size));
    output.position += size;
    return kOk;
}

Result ExportBaseSetOutputPosition(ExportBase& self, uint32_t position) {
    self.output.position = position;
    return kOk;
}

Result ExportBaseGetOutputPosition(ExportBase& self, uint32_t& position) {
    position = self.output.position;
    return kOk;
}

Result ExportBaseReadOutputData(ExportBase& self, uint8_t* buffer, uint32_t offset, uint32_t size) {
    ExportOutput& output = self.output;
    if (!output.handler || !buffer) return kBadParameter;
    if (!output.isOpenForReading) TRY(Call(output.handler, data_handler::OpenRead));
    output.isOpenForReading = true;
    TRY(CheckRange(output, offset, size));
    return Call(output.handler, data_handler::ReadAt, buffer, output.offset + offset, size);
}

Result CloseOutput(ExportOutput& output) {
    const bool wasWriting = std::exchange(output.isOpenForWriting, false);
    const Result result = wasWriting ? Call(output.handler, data_handler::CloseWrite) : kOk;
    if (std::exchange(output.isOpenForReading, false)) Ignore(Call(output.handler, data_handler::CloseRead));
    return result;
}

}  // namespace zv
