/*
 * Opens a FlashPix image view from its root storage and gives access to the image behind it. The
 * view object's constructor follows object numbers through the property sets to find the source
 * image and reads the optional viewing transform. The image object is built only when
 * EnsureSourceImage is first called, and it opens one resolution level at a time, with one JPEG
 * decoder shared by the levels. Constructors do not throw their own failures but leave a code in
 * error_, so an object may be used only after its error has been checked. Property values are
 * turned into typed fields by the helpers at the top.
 */
#include "flashpix/image_view.h"

#include "flashpix/errors.h"
#include "flashpix/names.h"
#include "frame/bytes/endian.h"

namespace zv::flashpix {
namespace {

constexpr uint32_t kChannelOpacity = 0x7FFE;
constexpr uint32_t kSpaceNone = 0;
constexpr uint32_t kSpaceMonochrome = 1;
constexpr uint32_t kSpacePhotoYcc = 2;
constexpr uint32_t kSpaceRgb = 3;

// Builds the id of a property that exists once per level: level 4 and field 2 give 0x02040002.
// Fields 0, 1 and 2 are read below as width, height and colour descriptor. Only the low 8 bits of
// the level fit.
uint32_t LevelProperty(uint32_t level, uint32_t field) {
    return 0x02000000 | (level & 0xFF) << 16 | field;
}

// A channel word: the colour space in the high half and the channel in the low one, each with a flag in its
// bit 15.
struct Channel {
    uint32_t space;
    uint32_t channel;
    bool spaceFlag;
    bool channelFlag;
};

// The word 0x80030001 gives space 3 with its flag set, and channel 1 with its flag clear.
Channel ChannelOf(uint32_t word) {
    return {word >> 16 & 0x7FFF, word & 0x7FFF, (word & 0x80000000) != 0, (word & 0x8000) != 0};
}

// The blob holds 4 bytes that are not looked at, a little-endian channel count, and one word per
// channel, so three channels make exactly 20 bytes. The result is written only on success.
Result DecodeColourDescriptor(const std::vector<uint8_t>& blob, PixelModeRecord* out) {
    if (blob.size() < 8) return kUnsupportedColour;
    const uint32_t count = LoadLittle<uint32_t>(&blob[4]);
    // The count is limited to 4 before it is used, which keeps the size sum from overflowing and
    // the loops inside the array.
    if (count < 1 || count > 4 || blob.size() != 8 + 4 * count) return kUnsupportedColour;
    std::array<Channel, 4> c{};
    for (uint32_t i = 0; i < count; ++i) c[i] = ChannelOf(LoadLittle<uint32_t>(&blob[8 + 4 * i]));
    for (uint32_t i = 0; i < count; ++i) {
        if (c[i].channelFlag) return kUnsupportedColour;
    }
    // Holds when the first channels share one colour space and one flag and are numbered 0, 1, 2
    // in that order. Other orders, such as blue first, are therefore refused.
    const auto colourOf = [&](uint32_t channels, uint32_t* space) {
        for (uint32_t i = 0; i < channels; ++i) {
            if (c[i].space != c[0].space || c[i].spaceFlag != c[0].spaceFlag || c[i].channel != i)
                return false;
        }
        *space = c[0].space;
        return true;
    };

    PixelModeRecord mode;
    uint32_t space = 0;
    switch (count) {
        case 1:
            if (c[0].space == kSpaceMonochrome && c[0].channel == 0) {
                mode.pixelMode = kModeGrey;
            } else if (c[0].space == kSpaceNone && c[0].channel == kChannelOpacity) {
                mode.pixelMode = kModeAlpha;
            } else {
                return kUnsupportedColour;
            }
            break;
        case 2:
            if (c[0].space != kSpaceMonochrome || c[1].space != kSpaceMonochrome || c[0].channel != 0 ||
                c[1].channel != kChannelOpacity) {
                return kUnsupportedColour;
            }
            mode.pixelMode = kModeGreyAlpha;
            mode.uncalibrated = c[0].spaceFlag;
            break;
        case 3:
            if (!colourOf(3, &space) || !OneOf(space, kSpacePhotoYcc, kSpaceRgb)) return kUnsupportedColour;
            mode.pixelMode = space == kSpacePhotoYcc ? kModeYCC : kModeRGB;
            mode.uncalibrated = c[0].spaceFlag;
            break;
        default:
            // Only the three colour channels have to agree here. The fourth is checked separately,
            // as opacity.
            if (!colourOf(3, &space) || !OneOf(space, kSpacePhotoYcc, kSpaceRgb)) return kUnsupportedColour;
            if (c[3].channel != kChannelOpacity || c[3].spaceFlag) return kUnsupportedColour;
            mode.pixelMode = space == kSpacePhotoYcc ? kModeYCCA : kModeRGBA;
            mode.uncalibrated = c[0].spaceFlag;
            break;
    }
    // Grey with alpha falls through to 32 bits along with the four-channel modes. Only grey alone
    // and alpha alone take 8.
    mode.bitsPerPixel = OneOf(mode.pixelMode, kModeGrey, kModeAlpha) ? 8
                        : OneOf(mode.pixelMode, kModeRGB, kModeYCC)  ? 24
                                                                     : 32;
    mode.hasAlpha = OneOf(mode.pixelMode, kModeRGBA, kModeYCCA, kModeGreyAlpha, kModeAlpha);
    *out = mode;
    return kOk;
}

// The forms of the Image Info fields.
enum class Form {
    kU32,
    kU8,
    kF32,
    kF64,
    kU64,
    kText,
    kTexts,
    kWords,
    kRaw,
    kTriple,
    kBlockA,
    kBlockB,
    kBlockC
};

struct InfoField {
    uint32_t id;
    Form form;
    int32_t largest = INT32_MAX;  // a larger value, compared as signed, becomes 0
};

// In the order in which they are read: groups 0x21 to 0x27, then 0x29 and 0x28.
constexpr InfoField kInfoFields[] = {
    {0x21000000, Form::kU32, 5}, {0x21000001, Form::kU32, 3}, {0x21000002, Form::kWords},
    {0x21000003, Form::kText},   {0x21000004, Form::kText},   {0x21000005, Form::kF32},
    {0x22000000, Form::kText},   {0x22000001, Form::kText},   {0x22000002, Form::kText},
    {0x22000003, Form::kText},   {0x22000004, Form::kText},   {0x23000000, Form::kU32},
    {0x23000002, Form::kText},   {0x23000003, Form::kText},   {0x23000004, Form::kTexts},
    {0x23000007, Form::kTexts},  {0x2300000A, Form::kU64},    {0x2300000B, Form::kTexts},
    {0x2300000C, Form::kTexts},  {0x2300000F, Form::kText},   {0x24000000, Form::kText},
    {0x24000001, Form::kText},   {0x24000002, Form::kText},   {0x25000000, Form::kU64},
    {0x25000001, Form::kF32},    {0x25000002, Form::kF32},    {0x25000003, Form::kU32},
    {0x25000004, Form::kWords},  {0x25000005, Form::kF32},    {0x25000006, Form::kWords},
    {0x25000007, Form::kU32},    {0x25000008, Form::kU32},    {0x25000009, Form::kF32},
    {0x2500000A, Form::kF32},    {0x2500000B, Form::kU32},    {0x2500000C, Form::kF32},
    {0x2500000D, Form::kU32},    {0x2500000E, Form::kU32},    {0x2500000F, Form::kWords},
    {0x25000010, Form::kF32},    {0x25000011, Form::kWords},  {0x25000012, Form::kText},
    {0x26000000, Form::kU32, 8}, {0x26000001, Form::kF32},    {0x26000002, Form::kF32},
    {0x26000003, Form::kU32},    {0x26000004, Form::kBlockA}, {0x26000005, Form::kBlockB},
    {0x26000006, Form::kText},   {0x26000007, Form::kRaw},    {0x26000008, Form::kBlockC},
    {0x27000000, Form::kText},   {0x27000001, Form::kU32},    {0x27000002, Form::kTriple},
    {0x27000003, Form::kU8},     {0x27000004, Form::kU8},     {0x29000000, Form::kTriple},
    {0x29000001, Form::kTriple}, {0x29000002, Form::kU32},    {0x29000003, Form::kU32},
    {0x28000000, Form::kText},   {0x28000001, Form::kText},   {0x28000002, Form::kText},
    {0x28000003, Form::kText},   {0x28000004, Form::kF64},    {0x28000005, Form::kText},
    {0x28000006, Form::kText},   {0x28000008, Form::kU64},    {0x28000009, Form::kU64},
    {0x2800000A, Form::kF32},
};

// True for the number alternatives of a property value. Text, blobs and vectors fail, so the
// number forms below do not convert them.
bool IsScalar(const PropertyValue& value) {
    return std::holds_alternative<uint64_t>(value.value) || std::holds_alternative<float>(value.value) ||
           std::holds_alternative<double>(value.value);
}

// Answers null unless the value is a vector of exactly this many elements. The pointer reaches
// into the value, so it is good only while the property lives.
const std::vector<PropertyValue>* ElementsOf(const PropertyValue& value, size_t count) {
    const auto* vector = std::get_if<PropertyVector>(&value.value);
    return vector && vector->elements.size() == count ? &vector->elements : nullptr;
}

// A field in its form; nothing when the property holds something that does not fit it.
std::optional<InfoValue> ConvertInfo(const InfoField& field, const TFPX_OLEProperty& property) {
    const PropertyValue& value = property.value();
    switch (field.form) {
        case Form::kU32: {
            if (!IsScalar(value)) return {};
            const int32_t signedValue = property.GetLong();
            // For the field with limit 5, a stored 5 stays 5 and a 6 becomes 0. With the default
            // limit no value can be larger, so each one is kept.
            return InfoValue{signedValue > field.largest ? 0u : property.GetULong()};
        }
        case Form::kU8:
            if (!IsScalar(value)) return {};
            return InfoValue{property.GetULong() & 0xFF};
        case Form::kF32:
            if (!IsScalar(value)) return {};
            return InfoValue{property.GetFloat()};
        case Form::kF64:
            if (!IsScalar(value)) return {};
            return InfoValue{property.GetDouble()};
        case Form::kU64:
            if (!IsScalar(value)) return {};
            return InfoValue{property.GetInt64()};
        case Form::kText:
            if (const std::u16string* text = property.GetWideString()) return InfoValue{*text};
            return {};
        case Form::kTexts:
            if (auto texts = WideStringsOf(value)) return InfoValue{std::move(*texts)};
            return {};
        case Form::kWords:
            if (auto words = WordsOf(value)) return InfoValue{std::move(*words)};
            return {};
        case Form::kRaw:
            // Kept as the property value itself, with its own type, for a blob or a vector.
            if (property.GetBlob() || property.GetVector()) return InfoValue{value};
            return {};
        case Form::kTriple: {
            const auto* elements = ElementsOf(value, 3);
            if (!elements || !IsScalar((*elements)[0]) || !IsScalar((*elements)[1]) ||
                !IsScalar((*elements)[2]))
                return {};
            // An element that is not stored as a float has its low 32 bits taken as the bit
            // pattern of one, not converted as a number: 0x3F800000 gives 1.0.
            const auto asFloat = [](const PropertyValue& element) {
                const auto* single = std::get_if<float>(&element.value);
                return single ? *single : std::bit_cast<float>(static_cast<uint32_t>(ScalarBits(element)));
            };
            return InfoValue{InfoTriple{asFloat((*elements)[0]), asFloat((*elements)[1]),
                                        static_cast<uint32_t>(ScalarBits((*elements)[2]))}};
        }
        case Form::kBlockA:
        case Form::kBlockB:
        case Form::kBlockC: {
            // Form B is two numbers and a list of bytes. Forms A and C are two numbers, a list of
            // texts and a list of words, and differ only in the mask: A keeps 32 bits of each
            // number and C keeps 8.
            const size_t count = field.form == Form::kBlockB ? 3 : 4;
            const auto* elements = ElementsOf(value, count);
            if (!elements || !IsScalar((*elements)[0]) || !IsScalar((*elements)[1])) return {};
            InfoBlock block;
            const uint32_t mask = field.form == Form::kBlockA ? 0xFFFFFFFF : 0xFF;
            block.first = static_cast<uint32_t>(ScalarBits((*elements)[0])) & mask;
            block.second = static_cast<uint32_t>(ScalarBits((*elements)[1])) & mask;
            if (field.form == Form::kBlockB) {
                const auto bytes = WordsOf((*elements)[2]);
                if (!bytes) return {};
                for (uint32_t byte : *bytes) block.bytes.push_back(static_cast<uint8_t>(byte));
            } else {
                auto texts = WideStringsOf((*elements)[2]);
                auto words = WordsOf((*elements)[3]);
                // A block is all or nothing: one part that does not fit drops the whole field.
                if (!texts || !words) return {};
                block.strings = std::move(*texts);
                block.words = std::move(*words);
            }
            return InfoValue{std::move(block)};
        }
    }
    return {};
}

}  // namespace

// Counts how often a side must be halved, rounding up, until it fits in 64. 1000 goes to 500, 250,
// 125 and 63, which is 4. Rounding up matters: 129 goes to 65 and then 33, so 2 and not 1. The
// side is held in 64 bits so that adding 1 to the largest 32-bit size cannot wrap.
uint32_t FPXHalvings(uint32_t size) {
    uint32_t count = 0;
    for (uint64_t side = size; side > 64; side = (side + 1) / 2) ++count;
    return count;
}

// Null both when the field is absent and when it holds something other than text. The string
// belongs to the map.
const std::u16string* FPXImageInfo::Text(uint32_t id) const {
    const auto field = fields.find(id);
    return field == fields.end() ? nullptr : std::get_if<std::u16string>(&field->second);
}

// The storage, the summary set and the contents set are required, and so are the level count and
// the full size. The first one missing ends the construction with error_ set.
TImageObject::TImageObject(TFPX_OLEStorage* parent, const std::string& name) {
    if (!parent || !parent->OpenStorage(name, &storage_) ||
        !storage_->OpenPropertySet(FPXNameSummaryInfo(), &summaryInfo_) ||
        !storage_->OpenPropertySet(FPXNameImageContents(), &imageContents_)) {
        error_ = kMissing;
        return;
    }
    // The image info set is optional. Without it ReadImageInfo succeeds with no fields.
    if (!storage_->OpenPropertySet(FPXNameImageInfo(), &imageInfo_)) imageInfo_.reset();

    std::unique_ptr<TFPX_OLEProperty> property;
    for (auto [id, field] : {std::pair{0x01000000u, &resolutionCount_},
                             {0x01000002u, &fullWidth_},
                             {0x01000003u, &fullHeight_}}) {
        if ((error_ = FindContents(id, &property)) != kOk) return;
        *field = property->GetULong();
    }
    std::unique_ptr<TFPX_OLEProperty> height;
    std::unique_ptr<TFPX_OLEProperty> width;
    // The display size is taken only when both height and width are present, and the unit is
    // looked for only then.
    if (FindContents(0x01000004, &height) == kOk && FindContents(0x01000005, &width) == kOk) {
        displayHeight_ = height->GetFloat();
        displayWidth_ = width->GetFloat();
        if (FindContents(0x01000006, &property) == kOk) displayUnit_ = property->GetULong();
    }
    // Levels are numbered upwards from the smallest, so the number of halvings of the longer side
    // is the number of the full level. An image of 2000 by 600 needs 5, and its colour descriptor
    // is property 0x02050002.
    const uint32_t fullLevel = std::max(FPXHalvings(fullHeight_), FPXHalvings(fullWidth_));
    error_ = ReadModeRecord(LevelProperty(fullLevel, 2), &mode_);
}

// Uses imageContents_ without a test, so it may be called only once the constructor has opened
// that set.
Result TImageObject::FindContents(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out) {
    return imageContents_->FindProperty(id, out) ? kOk : kMissing;
}

Result TImageObject::ReadModeRecord(uint32_t id, PixelModeRecord* out) {
    std::unique_ptr<TFPX_OLEProperty> property;
    TRY(FindContents(id, &property));
    const std::vector<uint8_t>* blob = property->GetBlob();
    // Both the declared type and the held value must be a blob before its bytes are decoded.
    if (property->GetType() != kTypeBlob || !blob) return kUnsupportedColour;
    return DecodeColourDescriptor(*blob, out);
}

Result TImageObject::ReadResolutionInfo(uint32_t level, ResolutionInfo* out) {
    // LevelProperty keeps only 8 bits of the level, so without this test level 256 would read the
    // properties of level 0.
    if (level > 0xFF) return kMissing;
    std::unique_ptr<TFPX_OLEProperty> property;
    TRY(FindContents(LevelProperty(level, 0), &property));
    out->width = property->GetULong();
    TRY(FindContents(LevelProperty(level, 1), &property));
    out->height = property->GetULong();
    return ReadModeRecord(LevelProperty(level, 2), &out->mode);
}

// The decoder starts afresh with each level, and with the same level asked for again.
Result TImageObject::OpenLevel(uint32_t level) {
    if (jpegDecoder_) jpegDecoder_->Reset();
    if (openLevel_ == level) return kOk;
    // The old level is dropped before the new one is tried. If any step below fails, no level
    // counts as open and the next call starts again from here.
    level_.reset();
    openLevel_.reset();
    ResolutionInfo info;
    TRY(ReadResolutionInfo(level, &info));
    auto opened = std::make_unique<TSubImageObject>(storage_.get(), level, info);
    TRY(opened->error());
    TRY(opened->LoadTileTable());
    // The decoder is made with the first level that opens and reused by later ones. It is stored
    // only after its error is checked, so a failed one is not kept and a later call tries again.
    if (!jpegDecoder_) {
        auto decoder = std::make_unique<TJPEGDECompressor>(imageContents_.get());
        TRY(decoder->error());
        jpegDecoder_ = std::move(decoder);
    }
    // The level gets a plain pointer, as it does for the storage. Both stay owned by this object
    // and must outlive the level.
    opened->SetJpegDecoder(jpegDecoder_.get());
    level_ = std::move(opened);
    // Recorded last, so a set number always means that level_ is fully ready.
    openLevel_ = level;
    return kOk;
}

Result TImageObject::ReadTiles(FPXRegionRecord& record, uint32_t level,
                               const std::optional<Colour3>& constant) {
    TRY(OpenLevel(level));
    return level_->ReadTileRange(record, constant);
}

Result TImageObject::ReadImageInfo(FPXImageInfo* out) {
    *out = {};
    if (!imageInfo_) return kOk;
    out->hasImageInfo = true;
    for (const InfoField& field : kInfoFields) {
        std::unique_ptr<TFPX_OLEProperty> property;
        // An absent field is skipped, and so is one whose value does not fit its form, so a single
        // odd property does not lose the rest.
        if (!imageInfo_->FindProperty(field.id, &property)) continue;
        if (auto value = ConvertInfo(field, *property)) out->fields.emplace(field.id, std::move(*value));
    }
    return kOk;
}

// The whole profile, however long.
Result TImageObject::ReadIccProfile(uint32_t number, std::vector<uint8_t>* out) {
    out->clear();
    if (!storage_) return kNoProfileStorage;
    std::unique_ptr<TFPX_OLEStream> stream;
    if (!storage_->OpenStream(FPXNameIccProfile(number), &stream)) return kMissing;
    // After the 28 bytes of a stream header: a byte count, and the profile.
    const uint32_t size = stream->StreamSize();
    uint32_t count = 0;
    // The first test guarantees that the subtraction in the last one cannot wrap. The count is
    // held against the bytes that are left before memory is taken for it: with a header of 28
    // bytes, a stream of 1032 bytes allows a profile of at most 1000.
    if (size <= TFPX_OLEStream::kBase + 4 || !stream->SeekTo(0, 0) || !stream->ReadU32(&count) ||
        count == 0 || count > size - TFPX_OLEStream::kBase - 4) {
        return kMissing;
    }
    out->resize(count);
    if (!stream->ReadBytes(*out)) {
        // A profile that was read only in part is not handed out.
        out->clear();
        return kMissing;
    }
    return kOk;
}

// Each step runs only if the one before succeeded, and error_ keeps the first failure. The
// transform values come last because they are looked up in the set that ReadGlobalInfo opens.
TImageViewObject::TImageViewObject(std::unique_ptr<TFPX_OLEStorage> root) : rootStorage_(std::move(root)) {
    ClassId clsid{};
    if (!rootStorage_) {
        error_ = kBadParameter;
    } else if (!rootStorage_->GetInfo(&clsid) || clsid != kImageViewClass) {
        error_ = kBrokenFile;
    } else if ((error_ = ReadGlobalInfo()) == kOk) {
        error_ = ReadTransformValues();
    }
}

Result TImageViewObject::FindGlobal(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out) {
    // A set that was never opened is told apart from a property that the set lacks.
    if (!globalInfo_) return kSetMissing;
    return globalInfo_->FindProperty(id, out) ? kOk : kMissing;
}

Result TImageViewObject::FindTransform(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out) {
    if (!transformSet_) return kSetMissing;
    return transformSet_->FindProperty(id, out) ? kOk : kMissing;
}

// Finds which data object is shown and which one it was made from. If the shown object names
// transform 0, it is itself the source. Otherwise it is the output of a transform, and the object
// numbers are worked out from that transform's input.
Result TImageViewObject::ReadGlobalInfo() {
    alternateId_ = 1;
    outputId_ = 2;
    if (!rootStorage_->OpenPropertySet(FPXNameGlobalInfo(), &globalInfo_)) return kMissing;
    std::unique_ptr<TFPX_OLEProperty> property;
    TRY(FindGlobal(0x00010100, &property));
    const auto visible = property->GetWordVector();
    if (!visible || visible->size() != 1) return kMissing;
    sourceId_ = (*visible)[0];
    // Only the presence of these three counts. Their values are not used here.
    for (uint32_t id : {0x00010101u, 0x00010102u, 0x00010103u}) TRY(FindGlobal(id, &property));

    std::unique_ptr<TFPX_OLEPropertySet> shown;
    if (!rootStorage_->OpenPropertySet(FPXNameDataObject(sourceId_), &shown)) return kMissing;
    std::unique_ptr<TFPX_OLEProperty> transformNumber;
    std::unique_ptr<TFPX_OLEProperty> kind;
    if (!shown->FindProperty(0x00010101, &transformNumber) || !shown->FindProperty(0x00010100, &kind)) {
        return kMissing;
    }
    const uint32_t transform = transformNumber->GetULong();
    if (transform == 0) {
        inputObject_ = std::move(shown);
        // Both numbers now name the same object, so the second attempt in EnsureSourceImage looks
        // in the same place.
        alternateId_ = sourceId_;
        return (kind->GetULong() & 0xFFFF) == 0 ? kWrongSize : kOk;
    }
    shownObject_ = std::move(shown);
    // The order matters. If object 2 is shown, outputId_ must take the 2 before sourceId_ is
    // overwritten, and sourceId_ must take the default 1 before alternateId_ becomes the
    // transform's first input below.
    outputId_ = sourceId_;
    sourceId_ = alternateId_;
    if (!rootStorage_->OpenPropertySet(FPXNameTransform(transform), &transformSet_)) return kMissing;
    TRY(FindTransform(0x00010100, &property));
    const auto input = property->GetWordVector();
    if (!input || input->empty()) return kMissing;
    alternateId_ = (*input)[0];
    if (!rootStorage_->OpenPropertySet(FPXNameDataObject(alternateId_), &inputObject_)) return kMissing;
    return kOk;
}

Result TImageViewObject::ReadTransformValues() {
    std::unique_ptr<TFPX_OLEProperty> property;
    ViewTransform& view = transform_;
    // A view without a transform has no set, so each lookup fails and the value keeps its default.
    // That is not an error.
    if (FindTransform(0x10000000, &property) == kOk) view.aspectRatio = property->GetFloat();
    if (FindTransform(0x10000002, &property) == kOk) view.filteringValue = property->GetFloat();
    if (FindTransform(0x10000005, &property) == kOk) view.contrast = property->GetFloat();

    // An absent list is accepted and leaves the optional empty. A list that is present with the
    // wrong number of values fails the whole view with kWrongSize.
    const auto readFloats = [&](uint32_t id, size_t count, auto* out) {
        if (FindTransform(id, &property) != kOk) return kOk;
        const auto values = property->GetFloatVector();
        if (!values || values->size() != count) return kWrongSize;
        out->emplace();
        std::ranges::copy(*values, (*out)->begin());
        return kOk;
    };
    TRY(readFloats(0x10000001, 4, &view.regionOfInterest));
    // Runs after the aspect ratio has been read, because the region is measured in units where the
    // height is 1 and the width is the aspect ratio. A region with a value out of range is
    // replaced whole, not trimmed: at aspect 1.5, a width of 1.6 gives 0, 0, 1.5, 1.
    if (view.regionOfInterest && view.aspectRatio) {
        const auto [x, y, width, height] = *view.regionOfInterest;
        const float aspect = *view.aspectRatio;
        if (x > aspect || y > 1.0f || width > aspect || height > 1.0f)
            view.regionOfInterest = {{0, 0, aspect, 1.0f}};
    }
    TRY(readFloats(0x10000003, 16, &view.affine));
    TRY(readFloats(0x10000004, 16, &view.colorTwist));
    // Worked out once from the colour twist, so it exists only when the view has one.
    if (view.colorTwist) view.constantColor = ConstantTwist(*view.colorTwist);
    return kOk;
}

// Under the first object number, or else under the second.
Result TImageViewObject::EnsureSourceImage() {
    if (sourceImage_) return kOk;
    // The image is lent the root storage by plain pointer, so the view must keep rootStorage_ for
    // as long as the image is in use.
    auto image = std::make_unique<TImageObject>(rootStorage_.get(), FPXNameDataObjectStore(sourceId_));
    if (image->error() != kOk) {
        image = std::make_unique<TImageObject>(rootStorage_.get(), FPXNameDataObjectStore(alternateId_));
        TRY(image->error());
    }
    sourceImage_ = std::move(image);
    return kOk;
}

}  // namespace zv::flashpix
