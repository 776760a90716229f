// FPX_GraphicsImport describes a FlashPix file's image, or one of its resolution levels, as 'fpix' data with
// the extensions that FPX_CD reads; the host's base importer draws it.
#include <cctype>

#include "flashpix/errors.h"
#include "flashpix/reader.h"
#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "frame/importer_support.h"

namespace zv::flashpix {
namespace {

constexpr ResourceId kMIMEList = -19078;
// Both spoolers built here, OpenView's and the one in Validate, get this cache size.
constexpr uint32_t kCacheBytes = 7680;

// State kept between the host's calls. `opened` says that `viewRecord` is filled, which is more
// than `view` being set: GetMetadata opens the view without reading the record. `imageIndex` and
// the two view sizes belong to the last EnsureOpen call, so a method that uses them has to make
// that call first.
struct FPX_GraphicsImport : ImporterStorage {
    std::unique_ptr<TImageViewObject> view;
    FPXViewRecord viewRecord;
    float viewWidth = 0;
    float viewHeight = 0;
    uint32_t imageIndex = 0;
    bool opened = false;
};

// Folds the reader's own error codes into the one that the importer answers with; other results
// pass through unchanged.
Result FPXErrorToImportError(Result result) {
    return IsReaderError(result) ? kUnreadableFile : result;
}

// Ownership runs down a chain: the spooler goes to the root storage, and the storage to the view.
// If opening fails, `self.view` is left null, so a later call tries again.
Result OpenView(FPX_GraphicsImport& self) {
    std::unique_ptr<TBasicSpooler> spooler;
    TRY(FPXCreateGripSpooler(kCacheBytes, self.target, &spooler));
    return FPXOpenImageView(std::move(spooler), &self.view);
}

// Index 1 is the whole view at its display size; index n above it is level n - 1, counted from the smallest.
Result FPX_GraphicsImportEnsureOpen(FPX_GraphicsImport& self) {
    if (!self.opened) {
        // A view that GetMetadata left open is used again here rather than opened twice.
        if (!self.view) TRY(OpenView(self));
        // A failed read can leave the record half filled. Dropping the view, with `opened` still
        // false, makes the next call start from the file again.
        if (const Result result = FPXReadInfo(*self.view, &self.viewRecord); result != kOk) {
            self.view.reset();
            return result;
        }
        self.opened = true;
    }
    const FPXViewRecord& record = self.viewRecord;
    // The index is asked for on every call, even when the file is already open, because the sizes
    // below depend on it and the host may have chosen another image since.
    TRY(Call(self.instance, importer::GetImageIndex, &self.imageIndex));
    if (record.resolutionCount <= 1) self.imageIndex = 1;
    self.imageIndex = std::min(self.imageIndex, record.resolutionCount);

    if (self.imageIndex == 1) {
        if (record.fullWidth == 0) return kBadParameter;
        // Display sizes are in inches, so 5 inches become 360 units at 72 to the inch. FPXReadInfo
        // gives 0 for an unknown unit or a missing height; then both sides fall back to the pixel
        // size, never just one of them.
        const bool hasDisplaySize = !FPXNearlyEqual(record.displayWidth, 0, 0.00001f) &&
                                    !FPXNearlyEqual(record.displayHeight, 0, 0.00001f);
        self.viewWidth = hasDisplaySize ? record.displayWidth * 72 : static_cast<float>(record.fullWidth);
        self.viewHeight = hasDisplaySize ? record.displayHeight * 72 : static_cast<float>(record.fullHeight);
    } else {
        // With 5 resolutions, index 2 is level 1 and takes 5 - 1 - 1 = 3 halvings: a width of 1000
        // becomes 500, 250, 125. Index 5 is level 4, with no halving and so the full size. Level 0
        // answers only to index 0, since index 1 means the whole view.
        const uint32_t level = self.imageIndex == 0 ? 0 : self.imageIndex - 1;
        const uint32_t halvings = record.resolutionCount - 1 - std::min(level, record.resolutionCount - 1);
        self.viewWidth = static_cast<float>(FPXLevelSize(record.fullWidth, halvings));
        self.viewHeight = static_cast<float>(FPXLevelSize(record.fullHeight, halvings));
    }
    return kOk;
}

// What the description needs, after which the file is closed again.
Result DescribeView(FPX_GraphicsImport& self, ImageDescHandle desc) {
    TRY(FPX_GraphicsImportEnsureOpen(self));
    // Checked as floats before the narrowing casts below. A side a fraction above kMaxCoordinate
    // passes, as the cast drops the fraction; a NaN fails the comparisons and is refused.
    const auto fits = [](float side) { return side >= 0 && side < kMaxCoordinate + 1.0f; };
    if (!fits(self.viewWidth) || !fits(self.viewHeight)) return kImageTooLarge;
    const uint16_t bits = self.viewRecord.mode.bitsPerPixel;
    desc->width = static_cast<int16_t>(self.viewWidth);
    desc->height = static_cast<int16_t>(self.viewHeight);
    // 8 bits are described as depth 40 and 16 bits as 32; other counts, such as 24, go through as
    // they are.
    desc->depth = bits == 16 ? 32 : bits == 8 ? 40 : static_cast<DepthCode>(bits);
    // This stores the index as EnsureOpen settled it, held to the resolution count, not as the
    // host gave it.
    TRY(FPXAddIndexExtension(self.imageIndex, desc));
    return FPXAddViewExtension(self.viewRecord, desc);
}

Result FPX_GraphicsImportGetImageDesc(FPX_GraphicsImport& self, ImageDescHandle& out) {
    TRY(HostImgDescNew({.codecType = "fpix"_cc, .vendorCode = kLibraryVendor, .spatialQ = kNormalQuality},
                       &out));
    // The result is held rather than returned at once, because the file must be closed after a
    // failure too.
    const Result result = DescribeView(self, out);
    // The two are cleared together: with `opened` left true, EnsureOpen would not reopen the file,
    // and GetColorProfile would then dereference a null view.
    self.view.reset();
    self.opened = false;
    return FPXErrorToImportError(result);
}

Result FPX_GraphicsImportGetDataOffsetAndSize(FPX_GraphicsImport& self, uint32_t* offset, uint32_t* size) {
    // Read into locals first, so that the caller's values stay as they were when the base importer
    // fails.
    uint32_t baseOffset = 0;
    uint32_t baseSize = 0;
    TRY(Call(self.base, importer::GetDataOffsetAndSize, &baseOffset, &baseSize));
    StoreIfWanted(offset, baseOffset);
    StoreIfWanted(size, baseSize);
    return kOk;
}

// Only an alias reference that resolves to a file can have the name. Any other kind of reference,
// or a failing call, answers false, and Validate goes on to look at the root storage.
bool HasFlashPixName(const FPX_GraphicsImport& self) {
    OwnedHandle reference;
    FourCC type = 0;
    if (Call(self.target, importer::GetDataRef, reference.Out(), &type) != kOk || type != kAliasRef)
        return false;
    FileSpec file;
    if (HostAliasResolve(reference, &file) != kOk) return false;
    std::string_view path(file.path.data());
    // For a shorter path, size - 4 would wrap round and substr would throw.
    if (path.size() < 4) return false;
    std::string suffix(path.substr(path.size() - 4));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold. "A.FPX" passes as ".fpx".
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".fpx";
}

// A compound file whose name says FlashPix, or whose root storage is a FlashPix image view.
Result FPX_GraphicsImportValidate(FPX_GraphicsImport& self, bool& valid) {
    // Set first, so that each early return below, with or without an error, leaves the answer at
    // no.
    valid = false;
    std::array<uint8_t, 8> signature;
    TRY(CallImporterReadData(self, 0, signature));
    constexpr std::array<uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    constexpr std::array<uint8_t, 8> kEarlySignature{0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0};
    // Not being a compound file is an answer and not an error, hence kOk.
    if (signature != kSignature && signature != kEarlySignature) return kOk;
    // The name settles it without parsing the file, so a compound file with the right suffix is
    // accepted whatever its root storage holds.
    if (HasFlashPixName(self)) {
        valid = true;
        return kOk;
    }
    // This spooler and root are local and go away on return; the importer's own view is not opened
    // by validation.
    std::unique_ptr<TBasicSpooler> spooler;
    TRY(FPXErrorToImportError(FPXCreateGripSpooler(kCacheBytes, self.target, &spooler)));
    std::unique_ptr<TFPX_OLEStorage> root;
    TRY(FPXErrorToImportError(FPXOpenCompoundFile(std::move(spooler), &root)));
    ClassId clsid{};
    // Another kind of compound file gets this far and is turned down by its class; so is one whose
    // storage info cannot be had.
    valid = FPXGetStorageInfo(*root, &clsid) && FPXIsImageViewClass(clsid);
    return kOk;
}

// Big-endian UTF-16, at most 255 units.
Result AddText(UserData list, const std::u16string& text, FourCC type) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : std::u16string_view(text).substr(0, 255)) {
        // High byte first: U+00E9 is stored as 00 E9.
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
        bytes.push_back(static_cast<uint8_t>(unit));
    }
    return HostUserDataAddText(list, bytes, type, 1, TextRegion::kUnicode);
}

Result FPX_GraphicsImportGetMetadata(FPX_GraphicsImport& self, UserData list) {
    // `opened` is not set here: EnsureOpen must still read the record when it finds this view.
    if (!self.view) TRY(FPXErrorToImportError(OpenView(self)));
    FPXImageInfo info;
    const Result result = FPXGetSummaryInfo(*self.view, &info);
    // Info without an Image Info set ends here as well, with nothing added to the list.
    if (result != kOk || !info.hasImageInfo) return FPXErrorToImportError(result);
    // Each pair gives the type under which the host files the text, then the id of the Image Info
    // field it comes from.
    constexpr std::pair<FourCC, uint32_t> kItems[] = {
        {0xA9637079, 0x22000000}, {0xA9415254, 0x22000003}, {0xA96E616D, 0x23000003},
        {0xA9776E74, 0x2300000F}, {0xA96D616E, 0x24000000}, {0xA96D616B, 0x24000001},
    };
    for (const auto& [type, id] : kItems) {
        const std::u16string* text = info.Text(id);
        // A field that is absent or gives no text is skipped. Field 0x24000000 is used only when
        // the file also has field 0x2300000A.
        if (!text || (id == 0x24000000 && !info.Has(0x2300000A))) continue;
        Ignore(AddText(list, *text, type));  // an item that cannot be added is passed over
    }
    return kOk;
}

Result FPX_GraphicsImportImageCount(FPX_GraphicsImport& self, uint32_t& count) {
    TRY(FPXErrorToImportError(FPX_GraphicsImportEnsureOpen(self)));
    // The count matches the indices that EnsureOpen takes: with 5 resolutions, 1 is the whole view
    // and 5 the full-size level.
    count = self.viewRecord.resolutionCount;
    return kOk;
}

Result FPX_GraphicsImportDefaultMatrix(FPX_GraphicsImport& self, HostMatrix& matrix) {
    TRY(FPXErrorToImportError(FPX_GraphicsImportEnsureOpen(self)));
    // The view's transform applies to the whole view only; a single level gets the default matrix.
    // The view height is passed because the stored translation is scaled by it.
    matrix = self.viewRecord.hasAffine && self.imageIndex == 1
                 ? FPXMatrixFromView(self.viewRecord.affine, self.viewHeight)
                 : HostMatrix{};
    return kOk;
}

Result FPX_GraphicsImportDefaultGraphicsMode(FPX_GraphicsImport& self, GraphicsMode* mode, HostRGB* colour) {
    TRY(FPXErrorToImportError(FPX_GraphicsImportEnsureOpen(self)));
    // Without alpha both outputs stay untouched and the call still succeeds.
    if (!self.viewRecord.mode.hasAlpha) return kOk;
    StoreIfWanted(mode, GraphicsMode::kStraightAlpha);
    StoreIfWanted(colour, HostRGB{0xFFFF, 0xFFFF, 0xFFFF});
    return kOk;
}

Result FPX_GraphicsImportDefaultSourceRect(FPX_GraphicsImport& self, HostRect& rect) {
    TRY(FPXErrorToImportError(FPX_GraphicsImportEnsureOpen(self)));
    // As with the matrix, the region belongs to the whole view, and its coordinates are multiplied
    // by the view height.
    if (self.viewRecord.hasRegionOfInterest && self.imageIndex == 1) {
        rect = FPXRectFromRegion(self.viewRecord.regionOfInterest, self.viewHeight);
    } else {
        // Adding a half before truncating rounds to the nearest: 360.6 gives 361.
        rect = HostRect::OfSize(TruncatedWithin(self.viewWidth + 0.5f, 0, kMaxCoordinate),
                                TruncatedWithin(self.viewHeight + 0.5f, 0, kMaxCoordinate));
    }
    return kOk;
}

// A file without a profile, or with an empty one, answers none.
Result FPX_GraphicsImportGetColorProfile(FPX_GraphicsImport& self, Handle& profile) {
    // Cleared first, so that no early return leaves an old handle in place.
    profile = nullptr;
    TRY(FPXErrorToImportError(FPX_GraphicsImportEnsureOpen(self)));
    std::vector<uint8_t> bytes;
    const Result result = FPXGetIccProfile(*self.view, &bytes);
    if (result == kMissing) return kOk;
    TRY(FPXErrorToImportError(result));
    return HostMemBlockFromBytes(bytes, &profile);
}

// clang-format off
using Table = FormatTable<FPX_GraphicsImport, 0x3000F,
    On<importer::GetImageDesc, FPX_GraphicsImportGetImageDesc>,
    On<importer::GetDataOffsetAndSize, FPX_GraphicsImportGetDataOffsetAndSize>,
    On<importer::Validate, FPX_GraphicsImportValidate>,
    On<importer::GetMetadata, FPX_GraphicsImportGetMetadata>,
    On<importer::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<importer::ImageCount, FPX_GraphicsImportImageCount>,
    On<importer::DefaultMatrix, FPX_GraphicsImportDefaultMatrix>,
    On<importer::DefaultGraphicsMode, FPX_GraphicsImportDefaultGraphicsMode>,
    On<importer::DefaultSourceRect, FPX_GraphicsImportDefaultSourceRect>,
    On<importer::GetColorProfile, FPX_GraphicsImportGetColorProfile>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(FPX_GraphicsImport, Table)

}  // namespace zv::flashpix
