// ExportPICT records a picture while the image is drawn into a port, and streams the picture's data to the
// output as the host hands it out. The image is the input's own compressed data, or what the base exporter
// compressed with the codec of the settings.
#include "frame/bytes/writer.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/host/pictures.h"
#include "frame/profile.h"
#include "frame/wrapped_export.h"

namespace zv::pict {
namespace {

// Both export paths end in ExportPICTWritePicture, which writes a blank file header, opens a port
// that records, draws into it and lets ExportPICTStreamPictureData forward the recorded bytes.
// Passing through has the target draw its own compressed input. Exporting with a compressor first
// points the target's output at a memory handle, lets the base compress into it, and must restore
// the real output before the picture is written. The RecordingPort on the stack is the state
// shared with the callback, which has no result of its own to return.
constexpr ResourceId kMIMEList = -18019;
constexpr ResourceId kDialog = -19121;
constexpr ResourceId kStrings = -19122;

constexpr size_t kFileHeaderSize = 512;
constexpr int16_t kProfileComment = 224;
constexpr size_t kProfilePiece = 32763;  // with its selector, a comment's data stays within 32767 bytes

// Stored big-endian in the first four bytes of each profile comment.
enum ProfileSelector : uint32_t { kFirstPiece = 0, kNextPiece = 1, kEndOfProfile = 2 };

struct ExportPICT : ExporterStorage, WrappedExportSettings {};

using OwnedPicture = Owner<Picture, HostDrawDisposePicture>;

// The port in which the picture is recorded, and what the picture-data procedure needs of the export, which
// the host does not hand it.
struct RecordingPort {
    // Must stay the first member: the picture-data procedure casts the current port's address to a
    // RecordingPort.
    PortRecord port;
    ExportPICT* storage = nullptr;
    // The first write failure. The callback cannot return it, so ExportPICTWritePicture reports it
    // once the picture has ended.
    Result writeResult = kOk;
    // Null until HostDrawBeginPicture has returned. Data handed over before then is written but
    // added to no size.
    Picture picture = nullptr;
};

// Draws the image into the current port, which records it.
using DrawProc = Result (*)(ExportPICT& self, const PixMap& map, ImageDescHandle desc, Handle context);

void ExportPICTStreamPictureData(const uint8_t* data, int16_t count) {
    auto* recording = reinterpret_cast<RecordingPort*>(HostDrawGetPort());
    if (!recording || count <= 0) return;
    // After a failed write the remaining data is dropped, though the size below still counts it.
    if (recording->writeResult == kOk)
        recording->writeResult = WriteOutput(*recording->storage, {data, static_cast<size_t>(count)});
    if (recording->picture) {
        uint8_t* size = recording->picture->data;
        // The picture begins with a 16-bit size, and the cast keeps the low 16 bits of the sum:
        // 65530 plus 10 is stored as 4.
        StoreBig<uint16_t>(size, static_cast<uint16_t>(LoadBig<uint16_t>(size) + count));
    }
}

// Cuts the profile into comments of at most kProfilePiece bytes and closes with one that holds a
// selector alone. One block is reused for all of them. An empty profile yields just the closing
// comment.
Result ExportPICTWriteProfileComments(Handle profile) {
    // Rest points into the profile's block, so the block must not move while the comment is
    // allocated and resized.
    const HandleLock lock(profile);
    Bytes rest = lock.Contents();
    OwnedHandle comment;
    for (uint32_t selector = kFirstPiece; !rest.empty(); selector = kNextPiece) {
        // A profile of 70000 bytes goes out as pieces of 32763, 32763 and 4474 bytes.
        const Bytes piece = rest.first(std::min(rest.size(), kProfilePiece));
        rest = rest.subspan(piece.size());
        if (!comment) {
            TRY(HostMemNewBlock(4 + piece.size(), comment.Out()));
        } else {
            // HostDrawPictureComment gets no length, so the block must be exactly the selector and
            // the piece, also for a shorter last piece.
            TRY(HostMemSetBlockSize(comment, 4 + piece.size()));
        }
        StoreBig<uint32_t>(comment->data, selector);
        std::ranges::copy(piece, comment->data + 4);
        TRY(HostDrawPictureComment(kProfileComment, comment));
    }
    // No block exists yet if the loop never ran.
    if (!comment) {
        TRY(HostMemNewBlock(4, comment.Out()));
    } else {
        TRY(HostMemSetBlockSize(comment, 4));
    }
    StoreBig<uint32_t>(comment->data, kEndOfProfile);
    return HostDrawPictureComment(kProfileComment, comment);
}

// With a null draw procedure the target draws its input into the recording port. Otherwise the
// procedure draws, and the context is passed on to it untouched.
Result ExportPICTWritePicture(ExportPICT& self, ImageDescHandle desc, DrawProc draw, Handle context) {
    const PixelFormat colorSpace = GetDescriptionColorSpace(desc);
    const PortScope remembered;
    TRY(WriteOutput(self, std::array<uint8_t, kFileHeaderSize>{}));

    RecordingPort recording;
    TRY(HostDrawOpenPort(&recording.port));
    // Every return from here on closes the port, including the early ones of TRY.
    const AtScopeExit close([&] { HostDrawClosePort(&recording.port); });
    recording.storage = &self;
    HostDrawSetPort(&recording.port);
    DrawingProcs procs;
    HostDrawStandardProcs(&procs);
    // Just the data procedure is replaced; the rest stay the standard ones.
    procs.putPictureData = ExportPICTStreamPictureData;
    HostDrawSetProcs(&recording.port, &procs);

    const HostRect frame = desc->Bounds();
    TRY(HostDrawClipRect(frame));
    // The picture's first ten bytes, a size of zero and the frame, are written by hand. That zero
    // stays in the output, since the running size is kept in the picture in memory. A failure is
    // held in writeResult, which also silences the callback.
    recording.writeResult = WriteOutput(self, FieldWriter<10>().U16(0).Rect(frame));

    // Declared after the port's scope exit, so the picture is disposed of before the port is
    // closed.
    OwnedPicture picture;
    TRY(HostDrawBeginPicture(
        {.frame = frame, .horizontalResolution = desc->horizRes, .verticalResolution = desc->vertRes},
        picture.Out()));
    recording.picture = picture;
    Result result = draw
                        ? draw(self, recording.port.pixMap, desc, context)
                        : Call(self.target, exporter::DrawInput, &recording.port, kNoDevice, nullptr, &frame);
    if (result == kOk && QueryProfileFlag(self.colorProfile, colorSpace))
        result = ExportPICTWriteProfileComments(self.colorProfile);
    // The picture is ended even when drawing failed. The write result is read after that, because
    // ending a picture can still hand out data.
    result = FirstFailure(result, HostDrawEndPicture());
    return FirstFailure(result, recording.writeResult);
}

// The context is a 'hndl' reference to the data.
Result ExportPICTDrawCompressedHandle(ExportPICT&, const PixMap& map, ImageDescHandle desc, Handle context) {
    Handle data = nullptr;
    TRY(HostDataRefResolveHandle(context, &data));
    const HandleLock lock(data);
    desc->dataSize = static_cast<int32_t>(lock.Contents().size());
    return HostImgDecompressEx({.desc = desc, .data = lock.Contents(), .destination = &map});
}

Result ExportPICTPassThrough(ExportPICT& self) {
    OwnedDesc desc;
    TRY(Call(self.target, exporter::GetInputImageDesc, desc.Out()));
    // A target that succeeds without giving a description is refused, as the frame and resolution
    // come from it.
    if (!desc) return kBadParameter;
    return ExportPICTWritePicture(self, desc, nullptr, nullptr);
}

// Where the output stood, to be given back whatever happens after it was redirected.
struct SavedOutput {
    OwnedHandle reference;
    FourCC type = 0;
    uint32_t offset = 0;
    uint32_t limit = 0;
    bool truncate = false;
    uint32_t position = 0;
};

// Reads everything before anything is changed, so a failure here leaves the output as it was.
Result SaveOutput(ExportPICT& self, SavedOutput* saved) {
    TRY(Call(self.target, exporter::GetOutputDataRef, saved->reference.Out(), &saved->type));
    TRY(Call(self.target, exporter::GetOutputOffsetAndLimit, &saved->offset, &saved->limit,
             &saved->truncate));
    return Call(self.target, exporter::GetOutputPosition, &saved->position);
}

// Tries all three steps even if one fails, and returns the first failure.
Result RestoreOutput(ExportPICT& self, const SavedOutput& saved) {
    Result result = Call(self.target, exporter::SetOutputDataRef, saved.reference.Get(), saved.type);
    result = FirstFailure(result, Call(self.target, exporter::SetOutputOffsetAndLimit, saved.offset,
                                       saved.limit, saved.truncate));
    return FirstFailure(result, Call(self.target, exporter::SetOutputPosition, saved.position));
}

// Has the base compress the input into a handle of its own, then records that data.
Result CompressIntoHandle(ExportPICT& self, AtomContainer settings, OwnedDesc& desc) {
    uint32_t start = 0;
    uint32_t end = 0;
    // The handle is written from its start and without a limit, whatever range the real output
    // had.
    TRY(Call(self.target, exporter::SetOutputOffsetAndLimit, 0, kNoLimit, true));
    TRY(Call(self.target, exporter::SetOutputPosition, 0));
    TRY(Call(self.target, exporter::GetOutputPosition, &start));
    ImageDescHandle made;
    const Result result = Call(self.base, exporter::ExportWithCompressor, settings, &made);
    desc.Reset(made);
    TRY(result);
    TRY(Call(self.target, exporter::GetOutputPosition, &end));
    if (!desc) return kBadParameter;
    // The span the base wrote: from 0 to 5000 gives a data size of 5000.
    desc->dataSize = static_cast<int32_t>(end - start);
    return kOk;
}

Result ExportPICTExportWithCompressor(ExportPICT& self, AtomContainer settings, ImageDescHandle* out) {
    if (!settings) return kBadParameter;
    SavedOutput saved;
    TRY(SaveOutput(self, &saved));

    OwnedHandle data;
    OwnedHandle reference;
    // Starts empty and grows as the base writes to it through the reference.
    TRY(HostMemNewBlock(0, data.Out()));
    TRY(HostDataRefFromHandle(data, reference.Out()));
    OwnedDesc desc;
    // No early return may come between here and RestoreOutput, or the target would keep writing to
    // a handle that is about to be freed.
    Result result = Call(self.target, exporter::SetOutputDataRef, reference.Get(), kHandleRef);
    if (result == kOk) result = CompressIntoHandle(self, settings, desc);
    result = FirstFailure(result, RestoreOutput(self, saved));
    TRY(result);

    // The output is the real one again, so the picture goes there while the compressed data is
    // read from the handle.
    TRY(ExportPICTWritePicture(self, desc, ExportPICTDrawCompressedHandle, reference));
    // Ownership passes to the caller if it asked for the description; otherwise desc frees it.
    if (out) *out = ImageDescHandle(desc.Release());
    return kOk;
}

// clang-format off
using Table = FormatTable<ExportPICT, 0x10017,
    On<exporter::CanPassThrough, WrappedExportCanPassThrough>,
    On<exporter::PassThrough, ExportPICTPassThrough>,
    On<exporter::UseCompressor, ExportUseCompressorDefault>,
    On<exporter::ExportWithCompressor, ExportPICTExportWithCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"PICT"_cc, "edtx"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"PCT "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, WrappedExportSettingsDialogOf<ExportPICT, kDialog>>,
    On<exporter::SetSettings, WrappedExportSetSettings>,
    On<exporter::GetSettings, WrappedExportGetSettings>,
    On<exporter::SettingsText, WrappedExportSettingsTextOf<ExportPICT, kStrings>>,
    On<exporter::SetNoRecompress, SetStorageField<&WrappedExportSettings::noRecompress>>,
    On<exporter::GetNoRecompress, GetStorageField<&WrappedExportSettings::noRecompress>>,
    On<exporter::SetResolution, SetExportResolution>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetColorProfile, SetExportColorProfile>,
    On<exporter::GetColorProfile, GetExportColorProfile>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportPICT, Table)

}  // namespace zv::pict
