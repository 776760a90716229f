/*
 * Ties the selectors of the base exporter to their bodies and holds the short bodies itself. Calls
 * arrive through the table, and the bodies work on the ExportBase storage, which the longer bodies
 * declared in export_base.h share. The answers given here are defaults: no pass-through, no
 * compressor, fresh settings and empty text. The driver asks its questions through the target, so
 * a format changes an export by answering these selectors itself.
 */
#include "frame/dispatch.h"
#include "frame/export_base/export_base.h"
#include "frame/shared_bodies.h"

namespace zv {
namespace {

Result ExportBaseOpen(ExportBase& self, ComponentInstance instance) {
    TRY(Call(instance, generic::SetTarget, instance));
    TRY(HostMovieEnter());
    // Set only after the enter has succeeded, because the destructor calls HostMovieExit on the
    // strength of this flag.
    self.hasEnteredMovies = true;
    return kOk;
}

Result ExportBaseCanPassThrough(ExportBase&, bool& answer) {
    answer = false;
    return kOk;
}

// Either pointer may be null, but not both. Answering false here sends WriteFile in the driver on
// to WriteStandalone.
Result ExportBaseUseCompressor(ExportBase&, bool* yes, AtomContainer* settings) {
    if (!yes && !settings) return kBadParameter;
    StoreIfWanted(yes, false);
    StoreIfWanted(settings, nullptr);
    return kOk;
}

Result ExportBaseGetSettings(ExportBase&, AtomContainer& settings) {
    return HostAtomNewContainer(&settings);
}

Result ExportBaseSettingsText(ExportBase&, Handle& text) {
    return HostMemNewBlock(0, &text);
}

// Takes three kinds of argument. A pointer with all bits set is a marker and no address, so it is
// tested before anything is read through it, and is kept as a procedure with all bits set. Null
// clears the hook. Any other hook is copied, so the caller's structure need not outlive the call.
// ProgressForHost turns the stored form back into a pointer.
Result ExportBaseSetProgressCallback(ExportBase& self, const ProgressHook* hook) {
    if (hook == AllBitsSet<const ProgressHook*>()) {
        self.progress = {AllBitsSet<decltype(hook->procedure)>()};
    } else {
        self.progress = hook ? *hook : ProgressHook{};
    }
    return kOk;
}

template <auto field, class Source = typename MemberTraits<decltype(field)>::Value>
Result SetInputSource(ExportBase& self, Source source) {
    // Resets the whole input, offset and limit included, so that no source of another kind stays
    // beside the new one. A null source thus clears the input and still gives kBadParameter.
    self.input = {};
    self.input.*field = source;
    return source != Source{} ? kOk : kBadParameter;
}

template <auto field, class Source = typename MemberTraits<decltype(field)>::Value>
Result GetInputSource(ExportBase& self, Source& source) {
    // An empty field means that the input is of another kind or not set at all. The caller's
    // variable is then left as it was.
    if (self.input.*field == Source{}) return kBadParameter;
    source = self.input.*field;
    return kOk;
}

// The file or handle behind the reference that `getDataRef` gives.
template <auto getDataRef, FourCC wantedType, class Resolved, Result (*resolve)(Handle, Resolved*)>
Result GetResolvedDataRef(ExportBase& self, Resolved& out) {
    OwnedHandle reference;
    FourCC type = 0;
    // Asks the target instead of reading the storage, so that a format with its own reference
    // getter is heard here too.
    TRY(Call(self.target, getDataRef, reference.Out(), &type));
    // The reference must be of the kind that `resolve` understands: asking for the file of an
    // output that is a handle gives kBadParameter.
    return type == wantedType ? resolve(reference, &out) : kBadParameter;
}

// The table uses this for the input and for the output; the two differ only in the getter that
// they call.
template <auto getDataRef>
constexpr auto GetFile = GetResolvedDataRef<getDataRef, kAliasRef, FileSpec, HostAliasResolve>;
template <auto getDataRef>
constexpr auto GetHandle = GetResolvedDataRef<getDataRef, kHandleRef, Handle, HostDataRefResolveHandle>;

// clang-format off
using Table = FormatTable<ExportBase, 0x10011,
    On<generic::Open, ExportBaseOpen>,
    On<exporter::RunExport, ExportBaseRunExport>,
    On<exporter::CanPassThrough, ExportBaseCanPassThrough>,
    On<exporter::UseCompressor, ExportBaseUseCompressor>,
    On<exporter::ExportWithCompressor, ExportBaseExportWithCompressor>,
    On<exporter::SetSettings, SelectorNoOp>,
    On<exporter::GetSettings, ExportBaseGetSettings>,
    On<exporter::SettingsText, ExportBaseSettingsText>,
    On<exporter::SetProgressCallback, ExportBaseSetProgressCallback>,
    On<exporter::GetProgressCallback, GetStorageField<&ExportBase::progress>>,
    On<exporter::SetInputDataRef, ExportBaseSetInputDataRef>,
    On<exporter::GetInputDataRef, ExportBaseGetInputDataRef>,
    On<exporter::SetInputFile, ExportBaseSetInputFile>,
    On<exporter::GetInputFile, GetFile<exporter::GetInputDataRef>>,
    On<exporter::SetInputHandle, ExportBaseSetInputHandle>,
    On<exporter::GetInputHandle, GetHandle<exporter::GetInputDataRef>>,
    On<exporter::SetInputPtr, ExportBaseSetInputPtr>,
    On<exporter::GetInputPtr, ExportBaseGetInputPtr>,
    On<exporter::SetInputImporter, SetInputSource<&ExportInput::importer>>,
    On<exporter::GetInputImporter, GetInputSource<&ExportInput::importer>>,
    On<exporter::SetInputPicture, SetInputSource<&ExportInput::picture>>,
    On<exporter::GetInputPicture, GetInputSource<&ExportInput::picture>>,
    On<exporter::SetInputOffscreen, SetInputSource<&ExportInput::offscreen>>,
    On<exporter::GetInputOffscreen, GetInputSource<&ExportInput::offscreen>>,
    On<exporter::SetInputPixmap, SetInputSource<&ExportInput::pixMap>>,
    On<exporter::GetInputPixmap, GetInputSource<&ExportInput::pixMap>>,
    On<exporter::SetInputOffsetAndLimit, ExportBaseSetInputOffsetAndLimit>,
    On<exporter::GetInputOffsetAndLimit, ExportBaseGetInputOffsetAndLimit>,
    On<exporter::InputIsCompressedData, ExportBaseInputIsCompressedData>,
    On<exporter::GetInputDataSize, ExportBaseGetInputDataSize>,
    On<exporter::ReadInputData, ExportBaseReadInputData>,
    On<exporter::GetInputImageDesc, ExportBaseGetInputImageDesc>,
    On<exporter::GetInputBounds, ExportBaseGetInputBounds>,
    On<exporter::GetSourceDepth, ExportBaseGetSourceDepth>,
    On<exporter::DrawInput, ExportBaseDrawInput>,
    On<exporter::SetOutputDataRef, ExportBaseSetOutputDataRef>,
    On<exporter::GetOutputDataRef, ExportBaseGetOutputDataRef>,
    On<exporter::SetOutputFile, ExportBaseSetOutputFile>,
    On<exporter::GetOutputFile, GetFile<exporter::GetOutputDataRef>>,
    On<exporter::SetOutputHandle, ExportBaseSetOutputHandle>,
    On<exporter::GetOutputHandle, GetHandle<exporter::GetOutputDataRef>>,
    On<exporter::SetOutputOffsetAndLimit, ExportBaseSetOutputOffsetAndLimit>,
    On<exporter::GetOutputOffsetAndLimit, ExportBaseGetOutputOffsetAndLimit>,
    On<exporter::SetOutputTypeAndCreator, ExportBaseSetOutputTypeAndCreator>,
    On<exporter::GetOutputTypeAndCreator, ExportBaseGetOutputTypeAndCreator>,
    On<exporter::WriteOutputData, ExportBaseWriteOutputData>,
    On<exporter::SetOutputPosition, ExportBaseSetOutputPosition>,
    On<exporter::GetOutputPosition, ExportBaseGetOutputPosition>,
    On<exporter::ReadOutputData, ExportBaseReadOutputData>,
    On<exporter::SetStoredLong, SetStorageField<&ExportBase::storedLong>>,
    On<exporter::GetStoredLong, GetStorageField<&ExportBase::storedLong>>>;
// clang-format on

}  // namespace

// The macro pastes the name, so the exported symbol is ExportBaseComponentDispatch. Changing the
// first argument changes that symbol.
ZV_DISPATCH_ENTRY(ExportBase, Table)

}  // namespace zv
