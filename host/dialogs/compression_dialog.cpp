// The standard compression dialog. Its settings start as 'raw ' at the best depth; a picture that it is
// given makes them 'raw ' at the picture's depth. Its dialog offers the codecs that the host has, or those
// of its list, the depths and the quality.
#include "frame/host/compression_dialog.h"

#include <string>
#include <vector>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/dispatch.h"
#include "frame/picture_header.h"
#include "frame/settings.h"
#include "host/components/built_in.h"
#include "host/dialogs/menus.h"
#include "host/drawing/color_table.h"
#include "host/drawing/paint.h"
#include "host/resources/resource_set.h"

namespace zv::host {
namespace {

constexpr FourCC kRawCodec = "raw "_cc;
constexpr FourCC kTemporalAtom = "tprl"_cc;
constexpr FourCC kPreferenceAtom = "pref"_cc;

// The state of one open dialog component. RunDialog and the Set calls change it, and the
// compressing calls read their codec, depth and quality from it.
struct CompressionDialog : ComponentStorageHeader {
    SpatialSettings spatial{.codecType = kRawCodec, .spatialQuality = kNormalQuality};
    TemporalSettings temporal;
    uint32_t preferences = kFirstPreference;
    // Kept for GetInfo and SetInfo alone; GetSettings does not write it out.
    uint32_t compressFlags = 0;
    std::vector<FourCC> codecTypes;  // empty: every codec
    Picture testPicture = nullptr;   // the caller's
    OwnedColorTable pictureTable;    // of the indexed pixels of the picture that gave the defaults
};

// What a picture draws, as far as its depth goes.
struct PictureDepth {
    // Stays 0, the code for the best depth, when the picture draws nothing that is measured.
    DepthCode depth = 0;
    OwnedColorTable table;
};
// The drawing procs have fixed parameters with no room for a context, so they find their result
// here. It is set only while MeasurePicture plays a picture, and each thread has its own.
thread_local PictureDepth* measuring = nullptr;

// Draws nothing and only notes the pixels' depth if it is the greatest so far.
Result MeasureBits(const PixMap& source, const HostRect&, const HostRect&, GraphicsMode, Region) {
    const DepthCode depth = DepthOfFormat(source.Format());
    if (depth > measuring->depth) {
        measuring->depth = depth;
        // The table has to belong to the deepest pixels. When 32-bit pixels follow 8-bit indexed
        // ones, the old table goes and none replaces it; a second image of 8 bits leaves the first
        // one's table in place.
        measuring->table.Reset();
        if (source.colorTable && IsIndexedDepth(source.pixelSize))
            TRY(CopyColorTable(*source.colorTable, measuring->table.Out()));
    }
    return kOk;
}

// The description already states the depth, so the image need not be decompressed.
Result MeasureImage(const DecompressRequest& request) {
    measuring->depth = std::max(measuring->depth, request.desc->depth);
    return kOk;
}

// A shape in black and white fits 1 bit; one in colour, 32.
Result MeasureShape(uint16_t, const HostRect&, const ShapeDrawing* drawing) {
    // A shape without a drawing counts as black and white.
    const DepthCode depth = drawing && !IsMonochrome(drawing->ink) ? 32 : 1;
    if (depth > measuring->depth) {
        measuring->depth = depth;
        measuring->table.Reset();
    }
    return kOk;
}

// Finds the greatest depth by playing the picture into a port whose procs for pixels, compressed
// images and shapes measure instead of drawing. The other procs stay the standard ones.
Result MeasurePicture(Picture picture, PictureDepth* out) {
    PictureHeader header;
    TRY(ReadPictureHeader(ContentsOf(picture), &header));
    PortRecord port;
    TRY(HostDrawOpenPort(&port));
    DrawingProcs procs;
    HostDrawStandardProcs(&procs);
    procs.bits = MeasureBits;
    procs.compressedImage = MeasureImage;
    procs.shape = MeasureShape;
    HostDrawSetProcs(&port, &procs);
    const PortScope scope(&port);
    // Set just before playing and cleared right after, whatever the result, so no pointer to the
    // caller's local variable is left behind.
    measuring = out;
    const Result result = HostDrawPlayPicture(picture, header.frame);
    measuring = nullptr;
    HostDrawClosePort(&port);
    return result;
}

bool IsOffered(const CompressionDialog& self, FourCC codecType) {
    return self.codecTypes.empty() || std::ranges::find(self.codecTypes, codecType) != self.codecTypes.end();
}

// The type decides what the untyped pointer is taken for, so the caller must pass a variable of
// exactly that type. The codec list can be set but not read back, and asking for it gives
// kBadParameter.
Result GetInfo(CompressionDialog& self, FourCC type, void* value) {
    if (!value) return kBadParameter;
    switch (type) {
        case kSpatialInfo: *static_cast<SpatialSettings*>(value) = self.spatial; return kOk;
        case kTemporalInfo: *static_cast<TemporalSettings*>(value) = self.temporal; return kOk;
        case kPreferenceInfo: *static_cast<uint32_t*>(value) = self.preferences; return kOk;
        case kCompressFlagsInfo: *static_cast<uint32_t*>(value) = self.compressFlags; return kOk;
        default: return kBadParameter;
    }
}

Result SetCodecTypes(CompressionDialog& self, Handle list) {
    std::vector<FourCC> types;
    // One to three bytes left over at the end are ignored. An empty list offers every codec again.
    for (ByteReader reader(ContentsOf(list)); reader.Remaining() >= 4;) types.push_back(reader.U32());
    self.codecTypes = std::move(types);
    // A current codec that is not on the list gives way to the first that is, and the other
    // spatial settings return to their defaults. The list has a first entry here, because an empty
    // one offers everything and the test fails.
    if (!IsOffered(self, self.spatial.codecType)) self.spatial = {.codecType = self.codecTypes.front()};
    return kOk;
}

Result SetInfo(CompressionDialog& self, FourCC type, const void* value) {
    if (!value) return kBadParameter;
    switch (type) {
        case kSpatialInfo: self.spatial = *static_cast<const SpatialSettings*>(value); return kOk;
        case kTemporalInfo: self.temporal = *static_cast<const TemporalSettings*>(value); return kOk;
        case kPreferenceInfo: self.preferences = *static_cast<const uint32_t*>(value); return kOk;
        case kCompressFlagsInfo: self.compressFlags = *static_cast<const uint32_t*>(value); return kOk;
        // The value points to the Handle of the list, and the types are copied out, so the
        // caller's block is not needed afterwards.
        case kCodecTypeListInfo: return SetCodecTypes(self, *static_cast<const Handle*>(value));
        default: return kBadParameter;
    }
}

Result GetSettings(CompressionDialog& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(video, self.spatial));
    // Three fields of 4 bytes fill the 12 exactly, and SetSettings accepts this atom only at that
    // size.
    TRY(video.SetData(kTemporalAtom, FieldWriter<12>()
                                         .U32(self.temporal.temporalQuality)
                                         .U32(static_cast<uint32_t>(self.temporal.frameRate))
                                         .U32(static_cast<uint32_t>(self.temporal.keyFrameRate))));
    TRY(video.SetU32(kPreferenceAtom, self.preferences));
    // Handed over only once everything is written, so a failure leaves the caller's variable as it
    // was.
    out = settings.Release();
    return kOk;
}

// What is missing keeps its value.
Result SetSettings(CompressionDialog& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    // Read into a separate variable first, so settings that cannot be read in full do not leave a
    // mixture behind.
    if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk) self.spatial = spatial;
    if (const std::optional<Bytes> temporal = video.Data(kTemporalAtom); temporal && temporal->size() == 12) {
        ByteReader reader(*temporal);
        // Braces evaluate their parts from left to right, which keeps the three reads in the order
        // of the fields. The arguments of a function call would not promise that.
        self.temporal = {reader.U32(), reader.I32(), reader.I32()};
    }
    if (const auto preferences = video.U32(kPreferenceAtom)) self.preferences = *preferences;
    return kOk;
}

Result SetTestPicture(CompressionDialog& self, Picture picture, const HostRect*, int16_t) {
    self.testPicture = picture;
    return kOk;
}

Result DefaultsFromPicture(CompressionDialog& self, Picture picture, int16_t) {
    if (!picture) return kBadParameter;
    PictureDepth measured;
    // Measured before anything is changed, so a picture that fails to play leaves the settings
    // alone.
    TRY(MeasurePicture(picture, &measured));
    // The new value is built in full before it is assigned, so the old codec type and quality can
    // still be read in it. Fields not named here, such as the chosen codec component, return to
    // their defaults.
    self.spatial = {.codecType = IsOffered(self, kRawCodec) ? kRawCodec : self.spatial.codecType,
                    .depth = measured.depth,
                    .spatialQuality = self.spatial.spatialQuality};
    // Moved even when empty, so the table of an earlier picture does not outlive its settings.
    self.pictureTable = std::move(measured.table);
    return kOk;
}

// The compressors on offer, with their names.
std::string CodeText(FourCC code) {
    std::string text;
    // Takes the highest byte first, so "raw " gives r at shift 24 and the space at shift 0.
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(code >> shift & 0xFF);
    return text;
}

// Walks the registered compressors in order and lists each codec type once, however many
// components serve it. RunDialog uses the positions in this list as menu positions.
std::vector<std::pair<FourCC, std::string>> OfferedCodecs(const CompressionDialog& self) {
    std::vector<std::pair<FourCC, std::string>> codecs;
    for (Component c = HostCompFindNext(kNoComponent, {kCompressorType}); c != kNoComponent;
         c = HostCompFindNext(c, {kCompressorType})) {
        ComponentInfo info;
        if (HostCompGetInfo(c, &info) != kOk || !IsOffered(self, info.kind.subtype)) continue;
        if (std::ranges::find(codecs, info.kind.subtype, &std::pair<FourCC, std::string>::first) !=
            codecs.end())
            continue;
        CodecInfoRecord codec;
        // A codec that gives no information, or an empty name, is shown by its four-character
        // code.
        const bool named =
            HostImgGetCodecInfo(info.kind.subtype, &codec) == kOk && !codec.name.View().empty();
        codecs.emplace_back(info.kind.subtype, named ? std::string(codec.name.View())
                                                     : std::string(CodeText(info.kind.subtype)));
    }
    return codecs;
}

// Runs in parallel with kDepthNames: a depth and its name share an index, as 8 and "256 Colours"
// do at 4. A new depth needs an entry at the same place in both.
constexpr DepthCode kDepths[] = {0, 1, 2, 4, 8, 16, 24, 32, 34, 36, 40};
const std::vector<std::string> kDepthNames = {"Best Depth",
                                              "Black and White",
                                              "4 Colours",
                                              "16 Colours",
                                              "256 Colours",
                                              "Thousands of Colours",
                                              "Millions of Colours",
                                              "Millions of Colours with Alpha",
                                              "4 Greys",
                                              "16 Greys",
                                              "256 Greys"};

// A depth outside the list is shown as its number.
std::string DepthName(DepthCode depth) {
    const auto* found = std::ranges::find(kDepths, depth);
    return found != std::end(kDepths) ? kDepthNames[found - kDepths] : std::to_string(depth);
}

Result RunDialog(CompressionDialog& self) {
    // Items are numbered from 1 in the order of the add calls below, so OK and Cancel take 1 and
    // 2. Moving an add call means changing these numbers.
    enum Item { kCodecPopUp = 3, kDepthPopUp = 4, kQualitySlider = 5 };
    // Each item takes 12 bytes and its text. The five come to 60 bytes and 30 of text, so 90 of
    // the 128 are used; longer labels or more items must still fit.
    FieldWriter<128> items;
    const auto add = [&](ItemKind kind, std::string_view text, int32_t maximum = 0) {
        items.U8(static_cast<uint8_t>(kind)).U16(0).U32(0).U32(static_cast<uint32_t>(maximum));
        items.U8(static_cast<uint8_t>(text.size())).Text(text);
    };
    add(ItemKind::kButton, "OK");
    add(ItemKind::kButton, "Cancel");
    add(ItemKind::kPopUp, "Compressor");
    add(ItemKind::kPopUp, "Depth");
    add(ItemKind::kSlider, "Quality", kLosslessQuality);

    const auto codecs = OfferedCodecs(self);
    // Leaves before a dialog is made. The code below relies on at least one codec, both for the
    // clamp and for the index that follows it.
    if (codecs.empty()) return kNoCodec;
    std::vector<std::string> codecNames;
    codecNames.reserve(codecs.size());
    for (const auto& [type, name] : codecs) codecNames.push_back(name);
    OwnedDialog dialog;
    OwnedMenu codecMenu;
    OwnedMenu depthMenu;
    TRY(NewDialogFromItems(items, dialog.Out()));
    TRY(NewMenu(codecNames, codecMenu.Out()));
    TRY(NewMenu(kDepthNames, depthMenu.Out()));
    HostDlgSetMenu(dialog, kCodecPopUp, codecMenu);
    HostDlgSetMenu(dialog, kDepthPopUp, depthMenu);
    const auto codec =
        std::ranges::find(codecs, self.spatial.codecType, &std::pair<FourCC, std::string>::first);
    // Menu positions count from 1 and list indexes from 0. A current codec that is not on offer
    // shows the first one instead.
    HostDlgSetValue(dialog, kCodecPopUp, codec != codecs.end() ? int(codec - codecs.begin()) + 1 : 1);
    const auto* depth = std::ranges::find(kDepths, self.spatial.depth);
    HostDlgSetValue(dialog, kDepthPopUp, depth != std::end(kDepths) ? int(depth - kDepths) + 1 : 1);
    // SetInfo stores any quality it is given, so the value is held to the slider's maximum here.
    HostDlgSetValue(dialog, kQualitySlider,
                    static_cast<int32_t>(std::min(self.spatial.spatialQuality, kLosslessQuality)));

    // Hits on the menus and the slider just go round again, as the dialog keeps their values.
    // Cancel returns before any setting is touched.
    for (int16_t hit = 0; hit != kOkItem;) {
        hit = HostDlgModal(dialog, HostDlgDefaultFilter);
        if (hit == kCancelItem) return kUserCancelled;
    }
    // The clamp keeps the index inside the list whatever the dialog returns: 3 becomes index 2,
    // and 0 becomes index 0.
    const size_t chosenCodec =
        std::clamp<int32_t>(HostDlgGetValue(dialog, kCodecPopUp), 1, codecs.size()) - 1;
    const size_t chosenDepth =
        std::clamp<int32_t>(HostDlgGetValue(dialog, kDepthPopUp), 1, std::size(kDepths)) - 1;
    // A component chosen for the old type does not suit the new one. This has to come before the
    // next line, which overwrites the type it compares with.
    if (codecs[chosenCodec].first != self.spatial.codecType) self.spatial.codec = kNoComponent;
    self.spatial.codecType = codecs[chosenCodec].first;
    self.spatial.depth = kDepths[chosenDepth];
    self.spatial.spatialQuality = static_cast<uint32_t>(HostDlgGetValue(dialog, kQualitySlider));
    return kOk;
}

// A depth of 0 is that of the pixels; indexed pixels keep the table of the picture that gave the defaults.
Result NewOffscreen(CompressionDialog& self, Port& out, const HostRect& rect, uint32_t) {
    // The best depth names no size of pixel, so 32 bits are used for it.
    const DepthCode depth = self.spatial.depth != 0 ? self.spatial.depth : 32;
    const bool keepsTable =
        IsIndexedDepth(depth) && self.pictureTable && self.pictureTable->Count() == (size_t{1} << depth);
    return HostImgNewOffscreen(&out, depth, rect, keepsTable ? self.pictureTable.Get() : ColorTableHandle{});
}

Result CompressPixmap(CompressionDialog& self, const PixMap& pixels, const HostRect& rect,
                      ImageDescHandle& descOut, Handle& dataOut) {
    // Cleared first, so that after a failure the caller holds null and has nothing to free.
    descOut = nullptr;
    dataOut = nullptr;
    Component codec = self.spatial.codec;
    // The setting may be a general choice instead of one particular component. The codec type then
    // finds the component to open.
    if (IsCodecChoice(codec)) TRY(HostImgFindCodec(self.spatial.codecType, &codec));
    OwnedInstance compressor;
    TRY(HostCompOpen(codec, compressor.Out()));
    const CompressRequest request{.source = &pixels,
                                  .sourceRect = rect,
                                  .depth = self.spatial.depth,
                                  .quality = self.spatial.spatialQuality,
                                  .codecType = self.spatial.codecType,
                                  .codec = compressor};
    uint32_t size = 0;
    // The compressed size is not known beforehand, so the block is made for the largest possible
    // result and cut to the real size afterwards.
    TRY(HostImgMaxCompressedSize(request, &size));
    OwnedHandle data;
    OwnedHandle desc;
    TRY(HostMemNewBlock(size, data.Out()));
    TRY(HostMemNewBlock(sizeof(ImageDesc), desc.Out()));
    {
        // The block must stay in place while the compressor writes through the pointer. The inner
        // scope ends the lock before the resize below, which may need to move the block.
        const HandleLock lock(data);
        TRY(HostImgCompressEx(request, ImageDescHandle(desc.Get()), lock.Contents()));
    }
    TRY(HostMemSetBlockSize(data, static_cast<size_t>(ImageDescHandle(desc.Get())->dataSize)));
    // Both handles pass to the caller, and only here, when no step that can fail remains.
    descOut = ImageDescHandle(desc.Release());
    dataOut = data.Release();
    return kOk;
}

// Draws the picture and compresses it as one image, in a picture of the same frame.
Result RecompressPicture(CompressionDialog& self, Picture picture, Handle out) {
    if (!picture) return kBadParameter;
    PictureHeader header;
    TRY(ReadPictureHeader(ContentsOf(picture), &header));
    // An empty frame has no pixels to compress.
    if (header.frame.IsEmpty()) return kBadImageData;
    // The offscreen pixels start at 0, 0 wherever the frame lies; the matrix further down moves
    // the image back.
    const HostRect bounds = header.frame.AtOrigin();
    OwnedOffscreen pixels;
    TRY(NewOffscreen(self, *pixels.Out(), bounds, 0));
    {
        const PortScope scope(pixels);
        // The picture may leave parts of its frame undrawn, and those would otherwise hold
        // whatever the pixels held before.
        TRY(HostDrawEraseRect(bounds));
        TRY(HostDrawPlayPicture(picture, bounds));
    }
    OwnedDesc desc;
    OwnedHandle data;
    {
        ImageDescHandle made;
        Handle madeData = nullptr;
        TRY(CompressPixmap(self, pixels->pixMap, bounds, made, madeData));
        // The raw handles get owners at once, so the returns further down free them.
        desc.Reset(made);
        data.Reset(madeData);
    }

    PortRecord port;
    TRY(HostDrawOpenPort(&port));
    // Declared before the scope, so on the way out the scope ends first and the port is closed
    // after it.
    const AtScopeExit close([&] { HostDrawClosePort(&port); });
    const PortScope scope(&port);
    OwnedHandle recorded;
    TRY(HostDrawBeginPicture({.frame = header.frame,
                              .horizontalResolution = header.resolution.horizontal,
                              .verticalResolution = header.resolution.vertical},
                             recorded.Out()));
    // Takes the image from the origin to the frame's place. For a frame whose left is 10 and top
    // is 20, it moves by 10 and 20 without scaling.
    const HostMatrix matrix = HostMatrixFromRects(bounds, header.frame);
    const HandleLock lock(data);
    // Drawn while the new picture is being recorded, so the compressed image goes into it. The
    // result is kept instead of returned at once, because the recording has to be ended after a
    // failure too.
    Result result = HostImgDecompressEx(
        {.desc = desc, .data = lock.Contents(), .destination = &port.pixMap, .matrix = &matrix});
    result = FirstFailure(result, HostDrawEndPicture());
    TRY(result);
    // The caller's block is replaced only at the very end, so an earlier failure leaves its
    // contents as they were.
    return HostMemSetBlockBytes(out, ContentsOf(recorded));
}

Result SettingsText(CompressionDialog& self, Handle& out) {
    out = nullptr;
    CodecInfoRecord codec;
    // Names the codec as the dialog's menu does, with the four-character code when there is no
    // name.
    const std::string name =
        HostImgGetCodecInfo(self.spatial.codecType, &codec) == kOk && !codec.name.View().empty()
            ? std::string(codec.name.View())
            : std::string(CodeText(self.spatial.codecType));
    // Each line ends in a carriage return, the last one too. A depth of 8 gives the line "Depth:
    // 256 Colours".
    const std::string text = "Compressor: " + name + "\rDepth: " + DepthName(self.spatial.depth) +
                             "\rQuality: " + std::to_string(self.spatial.spatialQuality) + "\r";
    return HostMemBlockFromBytes(BytesOf(text), &out);
}

using Table = SelectorTable<
    CompressionDialog, 0x10000, On<compression_dialog::GetInfo, GetInfo>,
    On<compression_dialog::SetInfo, SetInfo>, On<compression_dialog::GetSettings, GetSettings>,
    On<compression_dialog::SetSettings, SetSettings>, On<compression_dialog::SetTestPicture, SetTestPicture>,
    On<compression_dialog::DefaultsFromPicture, DefaultsFromPicture>,
    On<compression_dialog::RunDialog, RunDialog>, On<compression_dialog::NewOffscreen, NewOffscreen>,
    On<compression_dialog::CompressPixmap, CompressPixmap>,
    On<compression_dialog::RecompressPicture, RecompressPicture>,
    On<compression_dialog::SettingsText, SettingsText>>;

}  // namespace

Result DispatchCompressionDialog(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
