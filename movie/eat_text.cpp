// EatText: the movie importer of plain text and text descriptors. The engine is text_import.cpp; this is the
// component around it: its settings, how it reads its data and how it makes its track.
#include "movie/eat_text.h"

#include "frame/dispatch.h"
#include "frame/host/system.h"
#include "frame/movie_importer_support.h"
#include "frame/shared_bodies.h"
#include "frame/text_records.h"
#include "movie/keywords.h"

namespace zv::movie {
namespace {

constexpr ResourceId kMIMEList = -19165;
// The settings hold one root atom with two children: the size, as two 32-bit fixed values with the
// width first, and the description, present just when one is held.
constexpr FourCC kSettingsRoot = "text"_cc;
constexpr FourCC kSizeAtom = "size"_cc;
constexpr FourCC kDescriptionAtom = "desc"_cc;

Result EatTextOpen(EatText& self, ComponentInstance) {
    TRY(TextDescriptorLoadKeywords(self.instance, self.keywordList.Out()));
    // The language that the host prefers, where it has said one.
    AtomContainer preference = nullptr;
    // The preference is optional: without it, or without its value, the language stays as it was
    // and opening still succeeds. The keyword list above is required.
    if (HostMovieGetPreference("lang", &preference) == kOk) {
        const OwnedContainer owned(preference);
        Bytes value;
        if (HostAtomGetData(owned, HostAtomFindChildById(owned, kRootAtom, "pref"_cc, 1), &value) == kOk) {
            // The value is a number in text form; 32767 and 65535 are both stored as 0.
            const int32_t language = HostStrToNumber(TextOf(value));
            self.language = OneOf(language, 32767, 65535) ? 0 : language;
        }
    }
    return kOk;
}

// Recognises text in a Unicode form. A descriptor is read in its UTF-8 form from then on, and its samples
// declare Unicode; other text stays as it is.
Result RecogniseUnicode(EatText& self, OwnedHandle& text) {
    const Bytes bytes = ContentsOf(text);
    // Fewer than three bytes are passed on without a look at their form.
    if (bytes.size() < 3) return kOk;
    uint32_t form = 0;
    size_t start = 0, length = 0;
    TRY(HostStrSniffUnicode(bytes, &form, &start, &length));
    if (!OneOf(form, kUTF16Form, kUTF16BigEndianForm, kUTF16LittleEndianForm, kUTF8Form)) return kOk;
    // 16-bit text of an odd byte count loses its last byte, as its samples will.
    if (form != kUTF8Form) length &= ~size_t{1};
    OwnedHandle converted;
    // The conversion comes before the test because IsDescriptor is given the UTF-8 form. If the
    // answer is no, the converted copy is dropped and text keeps its bytes.
    TRY(HostStrConvertEncoding(bytes.subspan(start, length), EncodingOfForm(form), kUTF8Encoding,
                               converted.Out()));
    if (!IsDescriptor(self, converted)) return kOk;
    text = std::move(converted);
    // The encoding fields change together with the text, after the last step that can fail, so
    // plain text and failed conversions leave them alone.
    self.encoding = kUnicodeEncoding;
    self.encodingFixed = true;
    self.encodingPending = true;
    return kOk;
}

// The handle, file and data reference imports meet here. The text is taken by value, since
// RecogniseUnicode may put a converted block in its place.
Result ImportText(EatText& self, OwnedHandle text, Movie movie, Track target, Track* usedTrack,
                  TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    TRY(RecogniseUnicode(self, text));
    return EatTextImport(self, text, movie, target, usedTrack, atTime, addedDuration, flags, outFlags);
}

Result EatTextImportHandle(EatText& self, Handle data, Movie movie, Track target, Track* usedTrack,
                           TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    if (!data) return kBadParameter;
    // The import owns and may replace its text, so it works on a copy and the caller keeps its
    // handle.
    OwnedHandle copy;
    TRY(HostMemDuplicateBlock(data, copy.Out()));
    return ImportText(self, std::move(copy), movie, target, usedTrack, atTime, addedDuration, flags,
                      outFlags);
}

// Reads the data range of the reference into memory.
Result ReadDataRef(EatText& self, Handle reference, FourCC type, OwnedHandle& text) {
    OwnedInstance handler;
    TRY(HostDataRefOpenHandler(reference, type, handler.Out()));
    TRY(Call(handler, data_handler::OpenRead));
    uint32_t size = 0;
    TRY(Call(handler, data_handler::GetDataSize, &size));
    // Both ends are clamped to the data. With 100 bytes, a range of 20 to 60 reads 40 bytes from
    // 20, and 150 to 200 reads none.
    const uint32_t start = std::min(self.dataRangeStart, size);
    // The inner min keeps the unsigned subtraction from wrapping: an end of 10 with a start of 20
    // gives 10 - 10, so a length of 0.
    const uint32_t length = std::min(size - start, self.dataRangeEnd - std::min(self.dataRangeEnd, start));
    TRY(HostMemNewBlock(length, text.Out()));
    // An empty range is a success with an empty block, and the handler is not asked to read.
    if (length == 0) return kOk;
    return Call(handler, data_handler::ReadAt, text->data, start, length);
}

Result EatTextImportDataRef(EatText& self, Handle reference, FourCC type, Movie movie, Track target,
                            Track* usedTrack, TimeValue atTime, TimeValue* addedDuration, uint32_t flags,
                            uint32_t* outFlags) {
    // Cleared first because the read can fail before a track is chosen.
    StoreIfWanted(usedTrack, nullptr);
    OwnedHandle text;
    TRY(ReadDataRef(self, reference, type, text));
    return ImportText(self, std::move(text), movie, target, usedTrack, atTime, addedDuration, flags,
                      outFlags);
}

Result EatTextImportFile(EatText& self, const FileSpec& file, Movie movie, Track target, Track* usedTrack,
                         TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    // The file is read through an alias to it as a data reference, so the data range applies to
    // files as well.
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    return EatTextImportDataRef(self, alias, kAliasRef, movie, target, usedTrack, atTime, addedDuration,
                                flags, outFlags);
}

Result EatTextSetSampleDescription(EatText& self, Handle description, FourCC type) {
    if (type != kTextMediaType) return kBadMediaType;
    if (description && !TextDescriptionOf(description)) return kBadParameter;
    // A null description clears the held one. The copy is made before the exchange, so running out
    // of memory leaves the old description in place.
    OwnedHandle copy;
    if (description) TRY(HostMemDuplicateBlock(description, copy.Out()));
    self.sampleDescription = std::move(copy);
    return kOk;
}

Result EatTextSetMediaFile(EatText& self, Handle alias) {
    return KeepCopy(self.mediaFileAlias, alias);
}

Result EatTextSetProgressCallback(EatText& self, MovieProgressProc procedure, void* refCon) {
    self.progress = {procedure, refCon};
    return kOk;
}

// Styles given as a stored 'styl' block.
Result EatTextSetExtraData(EatText& self, Handle data, FourCC type) {
    if (type != "styl"_cc) return kBadExtraDataType;
    // The old styles go before the new ones are read: null data removes them, and a block that
    // cannot be read leaves none.
    self.styleRuns.Reset();
    if (!data) return kOk;
    // The block begins with its count of runs, a signed 16-bit number, which sizes the array
    // below.
    const int16_t stored = ByteReader(ContentsOf(data)).I16();
    if (stored < 0) return kBadParameter;
    HostArray<HostStyleRun> runs;
    // Room for at least one run is allocated, even when the count is 0.
    TRY(runs.Allocate(std::max<size_t>(stored, 1)));
    size_t count = 0;
    TRY(ReadStyleBlock(ContentsOf(data), runs.Span(), &count));
    // What is kept are runs in their memory form, as many as ReadStyleBlock reports, not the
    // stored bytes.
    return HostMemBlockFromBytes(
        {reinterpret_cast<const uint8_t*>(runs.data()), count * sizeof(HostStyleRun)}, self.styleRuns.Out());
}

Result EatTextGetSampleDescription(EatText& self, Handle* description, FourCC* type) {
    StoreIfWanted(type, kTextMediaType);
    // A null description is allowed and asks for the type alone.
    if (!description) return kOk;
    return HandOutCopy(self.sampleDescription, *description);
}

// Byte offsets with the end not included. They are stored unchecked, as the size of the data is
// not known until ReadDataRef clamps them.
Result EatTextSetDataRange(EatText& self, uint32_t start, uint32_t end) {
    self.dataRangeStart = start;
    self.dataRangeEnd = end;
    return kOk;
}

// The held description, between its memory form and its stored form, by the text media handler.
Result ConvertDescription(Handle description, bool toStored) {
    // Converts the given block in place, so a caller must pass a copy of its own and not the held
    // description.
    OwnedInstance handler;
    TRY(HostCompOpenDefaultErr("mhlr"_cc, kTextMediaType, handler.Out()));
    return toStored ? Call(handler, text_media_handler::DescriptionToBigEndian, description)
                    : Call(handler, text_media_handler::DescriptionToNative, description);
}

Result EatTextGetSettings(EatText& self, AtomContainer& out) {
    // The caller sees null until the container is complete; on an earlier return its owner frees
    // the unfinished one.
    out = nullptr;
    OwnedContainer settings;
    Atom root{};
    TRY(HostAtomNewContainer(settings.Out()));
    TRY(HostAtomInsertChild(settings, kRootAtom, kSettingsRoot, 1, {}, &root));
    TRY(HostAtomInsertChild(settings, root, kSizeAtom, 1,
                            FieldWriter<8>()
                                .U32(static_cast<uint32_t>(self.trackWidth))
                                .U32(static_cast<uint32_t>(self.trackHeight)),
                            nullptr));
    if (self.sampleDescription) {
        OwnedHandle stored;
        // The held description has to stay in memory form for later imports, so a copy is
        // converted.
        TRY(HostMemDuplicateBlock(self.sampleDescription, stored.Out()));
        TRY(ConvertDescription(stored, true));
        TRY(HostAtomInsertChild(settings, root, kDescriptionAtom, 1, ContentsOf(stored), nullptr));
    }
    out = settings.Release();
    return kOk;
}

Result EatTextSetSettings(EatText& self, AtomContainer settings) {
    if (!settings) return kBadParameter;
    const Atom root = HostAtomFindChildById(settings, kRootAtom, kSettingsRoot, 1);
    // Settings without this root are accepted and change nothing. In the same way a missing child
    // leaves its setting as it was.
    if (root == kNoAtom) return kOk;
    if (const Atom size = HostAtomFindChildById(settings, root, kSizeAtom, 1); size != kNoAtom) {
        std::array<uint8_t, 8> bytes{};
        TRY(HostAtomCopyData(settings, size, bytes));
        ByteReader reader(bytes);
        self.trackWidth = reader.I32();
        self.trackHeight = reader.I32();
    }
    if (const Atom stored = HostAtomFindChildById(settings, root, kDescriptionAtom, 1); stored != kNoAtom) {
        Bytes bytes;
        TRY(HostAtomGetData(settings, stored, &bytes));
        OwnedHandle description;
        // The conversion writes to its block, so the atom's bytes are copied out of the container
        // first.
        TRY(HostMemBlockFromBytes(bytes, description.Out()));
        TRY(ConvertDescription(description, false));
        // Sent as a call to the component itself rather than stored here, so the type and content
        // checks of that call apply and it takes its own copy.
        TRY(Call(self.instance, movie_importer::SetSampleDescription, description, kTextMediaType));
    }
    return kOk;
}

Result EatTextSettingsDialogEntry(EatText& self, const FileSpec* file, Handle data, bool& cancelled) {
    return EatTextSettingsDialog(self, file, data, cancelled);
}

// clang-format off
using Table = SelectorTable<EatText, 0x2001F,
    On<generic::Open, EatTextOpen>,
    On<movie_importer::ImportHandle, EatTextImportHandle>,
    On<movie_importer::ImportFile, EatTextImportFile>,
    On<movie_importer::SetSampleDuration, MovieImporterSetSampleDuration<EatText>>,
    On<movie_importer::SetSampleDescription, EatTextSetSampleDescription>,
    On<movie_importer::SetMediaFile, EatTextSetMediaFile>,
    On<movie_importer::SetDimensions, MovieImporterSetDimensions<EatText>>,
    On<movie_importer::SetProgressCallback, EatTextSetProgressCallback>,
    On<movie_importer::SetExtraData, EatTextSetExtraData>,
    On<movie_importer::SetUseScrapStyles, SetStorageField<&EatText::useScrapStyles>>,
    On<movie_importer::SettingsDialog, EatTextSettingsDialogEntry>,
    On<movie_importer::SetDuration, SetStorageField<&EatText::durationInMovieUnits>>,
    On<movie_importer::ExtraDataType, AnswerCode<"styl"_cc>>,
    On<movie_importer::ImportDataRef, EatTextImportDataRef>,
    On<movie_importer::GetSampleDescription, EatTextGetSampleDescription>,
    On<movie_importer::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<movie_importer::SetDataRange, EatTextSetDataRange>,
    On<movie_importer::GetSettings, EatTextGetSettings>,
    On<movie_importer::SetSettings, EatTextSetSettings>,
    On<movie_importer::SetMediaDataRef, MovieImporterSetMediaDataRef>,
    On<movie_importer::DataRefSettingsDialog, MovieImporterDataRefSettingsDialog>>;
// clang-format on

}  // namespace

// A description with a default text size of 0 counts as missing and is replaced.
Result EnsureSampleDescription(EatText& self) {
    const TextSampleDescription* held = TextDescriptionOf(self.sampleDescription);
    if (held && held->defaultStyle.size != 0) return kOk;
    return MakeDefaultDescription(self.sampleDescription.Out());
}

// The held handle must not be null, so EnsureSampleDescription has to succeed first. The reference
// points into the handle's block and must not be used after the description is replaced.
TextSampleDescription& HeldDescription(EatText& self) {
    return *reinterpret_cast<TextSampleDescription*>(self.sampleDescription->data);
}

Result MakeDefaultDescription(Handle* out) {
    TextSampleDescription fields;
    fields.justification = 1;
    fields.defaultStyle.font = kApplicationFont;
    // The size must not be 0, or EnsureSampleDescription would replace this description again at
    // its next call.
    fields.defaultStyle.size = 12;
    fields.defaultStyle.color = {65535, 65535, 65535};
    // Measures the style as it stands, so the font and size have to be set before.
    HostTextMeasureRun(&fields.defaultStyle);
    return NewTextDescription(fields, out);
}

// Makes an enabled text track with its media, as wide as asked or as the movie, and reports in
// maxHeight the tallest that fits.
Result EatTextCreateTrack(EatText& self, Track* out, Movie movie, uint32_t flags, Fixed* maxHeight) {
    *out = nullptr;
    HostRect box = HostMovieGetBox(movie);
    const HostMatrix matrix = HostMovieGetMatrix(movie);
    // The box is in the movie's outer coordinates, while a track's size is given before the movie
    // matrix applies. In a movie shown at double size, a box of 640 by 480 becomes 320 by 240. A
    // matrix without an inverse leaves the box as it is.
    if (HostMatrix inverse;
        HostMatrixType(matrix) != MatrixKind::kIdentity && HostMatrixInvert(matrix, &inverse))
        HostMatrixTransformRect(inverse, &box);
    box = box.AtOrigin();

    // The asked width goes first, then the movie's, and 160 for a movie without a box.
    const Fixed width = self.trackWidth != 0 ? self.trackWidth : (box.Width() != 0 ? box.Width() : 160) << 16;
    // There are no screens: the room for a track is the range of a coordinate, less a margin.
    int32_t room = kMaxCoordinate - 48;
    // A track below the picture starts at the box's height, so that much less room remains; a box
    // taller than the room gives 0.
    if (flags & kBelowPictureFlag) room -= box.Height();
    *maxHeight = std::max(room, 0) << 16;
    // An unset height stays 0, since unlike the width it has no default here.
    const Fixed height = std::min(self.trackHeight, *maxHeight);

    TRY(HostMovieNewTrack(movie, width, height, 0, out));
    Media media = nullptr;
    // If this fails, the track is already in *out and is not disposed of here.
    TRY(HostTrackNewMedia(*out, kTextMediaType, self.timeScale, self.mediaFileAlias,
                          self.mediaFileAlias ? kAliasRef : 0, &media));
    if (flags & kBelowPictureFlag) {
        HostMatrix placed = HostTrackGetMatrix(*out);
        // Moves the track down by the box's height, 240 << 16 for a box 240 high, so that its top
        // meets the picture's lower edge.
        HostMatrixTranslate(&placed, 0, box.Height() << 16);
        HostTrackSetMatrix(*out, placed);
    }
    HostTrackSetEnabled(*out, true);
    // A movie whose box is still empty with the track in place gets a box of the track's size, in
    // whole pixels.
    if (HostMovieGetBox(movie).IsEmpty()) HostMovieSetBox(movie, HostRect::OfSize(width >> 16, height >> 16));
    return kOk;
}

ZV_DISPATCH_ENTRY(EatText, Table)

}  // namespace zv::movie
