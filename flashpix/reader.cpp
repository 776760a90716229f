/*
 * Opens an image view over a spooler, describes it in an FPXViewRecord and decodes bands of its
 * pixels. Both FPXReadInfo and FPXReadRegion make sure of the source image first, then combine it
 * with the view's transform. FPXReadRegion also needs a region record, whose band
 * FPXSetRegionRecord lays out, with a tile range filled in. The view record travels in an image
 * description as a big-endian extension, written and read back here. The rest is the arithmetic of
 * tiles, levels, matrices and sharpening.
 */
#include "flashpix/reader.h"

#include <cmath>

#include "flashpix/errors.h"
#include "frame/bytes/endian.h"
#include "frame/extensions.h"
#include "frame/host/atoms.h"
#include "frame/host/imaging.h"

namespace zv::flashpix {
namespace {

// Inches from the stored display unit: metres, centimetres, millimetres.
float UnitFactor(uint32_t unit) {
    // A stored width of 10 in unit 2 gives 3.937 inches. Any other unit gives 0, which makes the
    // display size 0 and tells the importer to use pixels.
    switch (unit) {
        case 1: return 39.37f;
        case 2: return 0.3937f;
        case 3: return 0.03937f;
        default: return 0.0f;
    }
}

// The form of the band: 8-bit grey, or 32 bits of opacity and three channels, which stay PhotoYCC until
// the conversion.
Result SelectOutputFormat(const PixelModeRecord& mode, FPXRegionRecord& record) {
    if (!OneOf(mode.bitsPerPixel, 8, 24, 32)) return kBadParameter;
    const int16_t bits = mode.bitsPerPixel == 8 ? 8 : 32;
    // The destination must already have the depth that the mode calls for, 8 for grey and 32 for
    // the rest; nothing is converted to fit. Both refusals come before the record is changed.
    if (bits != record.dstPixMap.pixelSize) return kBadParameter;
    record.bitsPerPixel = bits;
    // The code set here describes the band only during the read; FPXReadRegion puts the caller's
    // back. PhotoYCC without opacity also gets kModeYCCA, since its band has four channels all the
    // same.
    switch (mode.pixelMode) {
        case kModeGrey:
        case kModeAlpha: record.dstPixMap.pixelFormatCode = 8; break;
        case kModeRGB:
        case kModeGreyAlpha:
        case kModeRGBA: record.dstPixMap.pixelFormatCode = 32; break;
        case kModeYCC:
        case kModeYCCA: record.dstPixMap.pixelFormatCode = kModeYCCA; break;
        default: break;
    }
    return kOk;
}

Result InsertBigDouble(AtomContainer settings, FourCC type, double value) {
    std::array<uint8_t, 8> bytes;
    // Atom contents are big-endian whatever the machine, so the bits are stored byte by byte.
    StoreBig(bytes.data(), std::bit_cast<uint64_t>(value));
    return HostAtomInsertChild(settings, kRootAtom, type, 1, bytes, nullptr);
}

Result InsertBigCode(AtomContainer settings, FourCC type, FourCC value) {
    std::array<uint8_t, 4> bytes;
    StoreBig(bytes.data(), value);
    return HostAtomInsertChild(settings, kRootAtom, type, 1, bytes, nullptr);
}

// Through the host's 'shrp' effect, whose source and destination are both the band.
Result SharpenBand(float filtering, double sharpenParam, const FPXRegionRecord& record) {
    // Too weak a filter to matter counts as success and leaves the band alone.
    if (FPXNearlyEqual(filtering, 0.0f, 0.0001f)) return kOk;
    OwnedContainer settings;
    TRY(HostAtomNewContainer(settings.Out()));
    TRY(InsertBigCode(settings, "what"_cc, "shrp"_cc));
    TRY(InsertBigCode(settings, "src "_cc, "srcA"_cc));
    // The effect goes ahead without this setting if it cannot be added; a failure of any other
    // insertion ends the call.
    Ignore(InsertBigDouble(settings, "acut"_cc, filtering));
    TRY(InsertBigDouble(settings, "MTF "_cc, sharpenParam));

    const int width = static_cast<int>(record.columns);
    const int height = static_cast<int>(record.rows);
    OwnedDesc effect;
    TRY(HostImgDescNew({.codecType = "shrp"_cc,
                        .vendorCode = kLibraryVendor,
                        .temporalQ = kNormalQuality,
                        .spatialQ = kNormalQuality,
                        .width = static_cast<int16_t>(width),
                        .height = static_cast<int16_t>(height),
                        .depth = 32},
                       effect.Out()));

    // Works on a copy, so the record's own pixel map keeps its base, frame and format. The copy's
    // frame starts at 0, 0 and covers just this band.
    PixMap band = record.dstPixMap;
    band.pixelBase = record.bandBase;
    band.rowBytes = static_cast<int32_t>(record.rowBytes);
    band.frameRect = HostRect::OfSize(width, height);
    band.pixelFormatCode = 0;
    // Widened first, so that the product is not cut to 32 bits.
    const size_t dataSize = size_t{record.rows} * record.rowBytes;
    // Describes the band's raw pixels as the effect's input. It has to agree with `band` in size
    // and depth, since both refer to the same memory.
    OwnedDesc raw;
    TRY(HostImgDescNew({.codecType = "raw "_cc,
                        .spatialQ = kNormalQuality,
                        .width = static_cast<int16_t>(width),
                        .height = static_cast<int16_t>(height),
                        .horizRes = band.horizRes,
                        .vertRes = band.vertRes,
                        .dataSize = static_cast<int32_t>(dataSize),
                        .depth = band.pixelSize},
                       raw.Out()));
    if (band.colorTable) TRY(HostImgDescSetColorTable(raw, band.colorTable));

    // The order of declaration matters: locals are destroyed in reverse, so the source goes first,
    // then the sequence, and the settings stay locked until both are gone.
    const HandleLock locked(settings);
    Owner<DecompSequence, HostImgDecompSeqEnd> sequence;
    TRY(HostImgDecompSeqBeginData({.desc = effect, .destination = &band}, locked.Contents(), sequence.Out()));
    Owner<ImageSource, HostImgSourceDispose> source;
    TRY(HostImgDecompSeqNewSource(sequence, "srcA"_cc, 1, raw, source.Out()));
    TRY(HostImgSourceSetData(source, {record.bandBase, dataSize}));
    return HostImgDecompSeqFrame(sequence, locked.Contents());
}

}  // namespace

std::array<uint8_t, FPXViewRecord::kStoredSize> FPXViewRecord::ToBigEndian() const {
    // The layout is fixed and packed: two flag bytes at 36 put the floats at 38, off any 4-byte
    // boundary, and 4 then 16 then 16 of them lead to 54, 118 and 182. FromBigEndian repeats the
    // same offsets, so a change here must be made there too.
    std::array<uint8_t, kStoredSize> bytes{};
    const auto word = [&](size_t at, uint32_t value) { StoreBig(&bytes[at], value); };
    const auto real = [&](size_t at, float value) { word(at, std::bit_cast<uint32_t>(value)); };
    // Height comes before width here, but the display width at 16 comes before the display height.
    word(0, fullHeight);
    word(4, fullWidth);
    word(8, resolutionCount);
    word(12, levelCount);
    real(16, displayWidth);
    real(20, displayHeight);
    real(24, aspectRatio);
    real(28, filteringValue);
    real(32, contrast);
    bytes[36] = hasRegionOfInterest;
    bytes[37] = hasAffine;
    for (size_t i = 0; i < 4; ++i) real(38 + 4 * i, regionOfInterest[i]);
    for (size_t i = 0; i < 16; ++i) real(54 + 4 * i, affine[i]);
    for (size_t i = 0; i < 16; ++i) real(118 + 4 * i, colorTwist[i]);
    word(182, mode.pixelMode);
    bytes[186] = mode.uncalibrated;
    bytes[187] = mode.hasAlpha;
    StoreBig(&bytes[188], mode.bitsPerPixel);
    bytes[190] = hasColorTwist;
    return bytes;
}

FPXViewRecord FPXViewRecord::FromBigEndian(Bytes stored) {
    // The offsets are not checked here: the caller must pass at least kStoredSize bytes, as
    // FPXGetViewExtension makes sure of. Any flag byte other than 0 reads as true.
    FPXViewRecord record;
    const auto word = [&](size_t at) { return LoadBig<uint32_t>(&stored[at]); };
    const auto real = [&](size_t at) { return std::bit_cast<float>(word(at)); };
    record.fullHeight = word(0);
    record.fullWidth = word(4);
    record.resolutionCount = word(8);
    record.levelCount = word(12);
    record.displayWidth = real(16);
    record.displayHeight = real(20);
    record.aspectRatio = real(24);
    record.filteringValue = real(28);
    record.contrast = real(32);
    record.hasRegionOfInterest = stored[36];
    record.hasAffine = stored[37];
    for (size_t i = 0; i < 4; ++i) record.regionOfInterest[i] = real(38 + 4 * i);
    for (size_t i = 0; i < 16; ++i) record.affine[i] = real(54 + 4 * i);
    for (size_t i = 0; i < 16; ++i) record.colorTwist[i] = real(118 + 4 * i);
    record.mode.pixelMode = word(182);
    record.mode.uncalibrated = stored[186];
    record.mode.hasAlpha = stored[187];
    record.mode.bitsPerPixel = LoadBig<uint16_t>(&stored[188]);
    record.hasColorTwist = stored[190];
    return record;
}

Result FPXCreateGripSpooler(uint32_t cacheBytes, ComponentInstance importer,
                            std::unique_ptr<TBasicSpooler>* out) {
    auto spooler = std::make_unique<TGripSpooler>(cacheBytes, importer);
    // A constructor cannot return a result, so the spooler's error is asked for afterwards; a
    // failed one is destroyed and `out` stays as it was.
    TRY(spooler->error());
    *out = std::move(spooler);
    return kOk;
}

Result FPXCreateImdcSpooler(const BandDecodeParams& params, uint32_t cacheBytes,
                            std::unique_ptr<TBasicSpooler>* out) {
    *out = std::make_unique<TImdcSpooler>(params, cacheBytes);
    return kOk;
}

void FPXResetImdcSpooler(TBasicSpooler& spooler, const BandDecodeParams& params) {
    // The cast is unchecked: the spooler must be one from FPXCreateImdcSpooler, and any other kind
    // here is undefined behaviour.
    static_cast<TImdcSpooler&>(spooler).Reset(params);
}

void FPXRewindSpooler(TImageViewObject& view) {
    view.Rewind();
}

bool FPXGetStorageInfo(const TFPX_OLEStorage& storage, ClassId* clsid) {
    return storage.GetInfo(clsid);
}

bool FPXIsImageViewClass(const ClassId& clsid) {
    return clsid == kImageViewClass;
}

Result FPXOpenImageView(std::unique_ptr<TBasicSpooler> spooler, std::unique_ptr<TImageViewObject>* out) {
    // Cleared first, so that a failure leaves null and not the view from an earlier call.
    out->reset();
    std::unique_ptr<TFPX_OLEStorage> root;
    TRY(FPXOpenCompoundFile(std::move(spooler), &root));
    auto view = std::make_unique<TImageViewObject>(std::move(root));
    TRY(view->error());
    *out = std::move(view);
    return kOk;
}

Result FPXReadInfo(TImageViewObject& view, FPXViewRecord* out) {
    const ViewTransform& transform = view.transform();
    FPXViewRecord& record = *out;
    // A parameter that the view lacks is recorded as 0.
    record.aspectRatio = transform.aspectRatio.value_or(0.0f);
    record.filteringValue = transform.filteringValue.value_or(0.0f);
    record.contrast = transform.contrast.value_or(0.0f);
    // These arrays are written only when present and otherwise keep what the record held, so a
    // reader must go by the flags.
    record.hasRegionOfInterest = transform.regionOfInterest.has_value();
    if (transform.regionOfInterest) record.regionOfInterest = *transform.regionOfInterest;
    record.hasAffine = transform.affine.has_value();
    if (transform.affine) record.affine = *transform.affine;
    record.hasColorTwist = transform.colorTwist.has_value();
    if (transform.colorTwist) record.colorTwist = *transform.colorTwist;

    // The transform's part of the record is already written by now; on failure the record is
    // therefore incomplete and should not be used.
    TRY(view.EnsureSourceImage());
    const TImageObject* image = view.sourceImage();
    if (!image) return kNoSourceImage;
    record.fullHeight = image->fullHeight();
    record.fullWidth = image->fullWidth();
    record.resolutionCount = image->resolutionCount();
    record.mode = image->mode();
    // A height of 0 voids the width as well, so the display size is never known on one side only.
    const float factor = image->displayHeight() != 0 ? UnitFactor(image->displayUnit()) : 0.0f;
    record.displayWidth = image->displayWidth() * factor;
    record.displayHeight = image->displayHeight() * factor;
    // Worked out from the size, whereas `resolutionCount` comes from the image. For 1000 by 600,
    // four halvings bring either side to 64 or less (1000, 500, 250, 125, 63), which makes 5
    // levels.
    record.levelCount = 1 + std::max(FPXHalvings(record.fullWidth), FPXHalvings(record.fullHeight));
    return kOk;
}

Result FPXReadRegion(TImageViewObject& view, uint32_t level, double sharpenParam, FPXRegionRecord& record) {
    // An empty tile range succeeds without touching the band or the file.
    if (record.endTileRow <= record.firstTileRow || record.endTileColumn <= record.firstTileColumn)
        return kOk;
    const PixelFormat working = record.dstPixMap.pixelFormatCode;
    // SelectOutputFormat overwrites the format code, and this puts it back on every way out,
    // failures included. It runs only after RunConversion is done.
    const AtScopeExit restore([&] { record.dstPixMap.pixelFormatCode = working; });

    TRY(view.EnsureSourceImage());
    TImageObject& image = *view.sourceImage();
    const uint32_t mode = image.mode().pixelMode;
    TRY(SelectOutputFormat(image.mode(), record));
    const ViewTransform& transform = view.transform();
    Conversion kind = Conversion::kNone;
    // Chosen before any tile is read, so a failure here costs no decoding.
    TRY(ChooseConversion(transform, view.tables(), mode, record, &kind));

    // A copy, since the contrast is applied to it and the view's transform must stay the same for
    // the next band.
    std::optional<Colour3> constant = transform.constantColor;
    const bool hasContrast = transform.contrast && *transform.contrast != 1.0f;
    if (constant && hasContrast) {
        for (float& value : *constant) value = ContrastOfByte(value, *transform.contrast);
    }
    // The order is fixed: tiles fill the band, sharpening works on it in place, and the conversion
    // comes last, because the channels keep the image's own mode until then.
    TRY(image.ReadTiles(record, level, constant));

    if (transform.filteringValue && *transform.filteringValue != 0.0f) {
        view.sharpenParam = sharpenParam;
        TRY(SharpenBand(*transform.filteringValue, sharpenParam, record));
    }
    return RunConversion(transform, view.tables(), mode, kind, record);
}

Result FPXGetSummaryInfo(TImageViewObject& view, FPXImageInfo* out) {
    if (!out) return kBadParameter;
    TRY(view.EnsureSourceImage());
    return view.sourceImage()->ReadImageInfo(out);
}

Result FPXGetIccProfile(TImageViewObject& view, std::vector<uint8_t>* out) {
    // Emptied first, so that a failure does not leave an earlier profile's bytes.
    out->clear();
    TRY(view.EnsureSourceImage());
    return view.sourceImage()->ReadIccProfile(1, out);
}

void FPXSetRegionRecord(Port owner, const PixMap& destination, uint16_t formatWord, int rows, int columns,
                        FPXRegionRecord& record) {
    record.owner = owner;
    record.dstPixMap = destination;
    record.bandFormatWord = formatWord;
    record.bitsPerPixel = destination.pixelSize;
    // The tile clip starts out as the whole band.
    record.tileClip = record.bandRect = HostRect::OfSize(columns, rows);
    record.rowBytes = static_cast<uint32_t>(destination.rowBytes);
    // The step from the end of a tile's row to the start of its next one, for tiles 64 pixels
    // wide. At 32 bits with 1024 bytes a row it is 1024 - 256 = 768. It is signed because rows
    // shorter than a tile make it negative: 128 bytes give -128.
    record.tileRowSkip = static_cast<int32_t>(record.rowBytes) - record.bitsPerPixel * 64 / 8;
    record.tileDest = record.bandBase = destination.pixelBase;
    // Negative counts become 0, which makes `bandEnd` equal to `bandBase`.
    record.rows = static_cast<uint32_t>(std::max(rows, 0));
    record.columns = static_cast<uint32_t>(std::max(columns, 0));
    record.bandEnd = record.bandBase + size_t{record.rows} * record.rowBytes;
    // The unused bytes at the end of each row: 100 columns of 32 bits in rows of 416 bytes leave
    // 16.
    record.rowSkip = record.rowBytes - record.bitsPerPixel * record.columns / 8;
}

Result FPXAddIndexExtension(uint32_t index, ImageDescHandle desc) {
    return AddWordExtension(desc, kIndexExtension, index);
}

Result FPXGetIndexExtension(ImageDescHandle desc, uint32_t* index) {
    Bytes payload;
    const Result result = HostImgDescGetExtension(desc, kIndexExtension, &payload);
    // A missing extension is no error and leaves the index alone, so the caller must set its
    // default beforehand.
    if (result == kItemMissing) return kOk;
    TRY(result);
    if (payload.size() < 4) return kBadImageDesc;
    *index = LoadBig<uint32_t>(payload.data());
    return kOk;
}

Result FPXAddViewExtension(const FPXViewRecord& record, ImageDescHandle desc) {
    return HostImgDescAddExtension(desc, record.ToBigEndian(), kViewExtension);
}

Result FPXGetViewExtension(ImageDescHandle desc, FPXViewRecord* record) {
    Bytes payload;
    const Result result = HostImgDescGetExtension(desc, kViewExtension, &payload);
    // As with the index, the record keeps the caller's values when there is no extension.
    if (result == kItemMissing) return kOk;
    TRY(result);
    // A longer payload is accepted and its tail ignored; a shorter one would be read past its end.
    if (payload.size() < FPXViewRecord::kStoredSize) return kBadImageDesc;
    *record = FPXViewRecord::FromBigEndian(payload);
    return kOk;
}

float FPXHypot(float a, float b) {
    // Squared as doubles, because the square of a float such as 1e30 is beyond a float's range.
    return static_cast<float>(std::sqrt(double{a} * a + double{b} * b));
}

float FPXMaxFloat(float a, float b) {
    return b > a ? b : a;
}

bool FPXNearlyEqual(float a, float b, float tolerance) {
    // The bound is exclusive, so a tolerance of 0 matches nothing, not even equal values.
    return std::abs(a - b) < tolerance;
}

uint32_t FPXTileFloor(uint32_t value) {
    // Down to a multiple of 64: 130 gives 128. The cap is 99998 tiles, one less than in
    // FPXTileCeil, which leaves room for a tile between the two.
    return std::min<uint32_t>(value & ~63u, 6399872);
}

uint32_t FPXTileCeil(uint32_t value) {
    // At least one tile, even for 0. Above that it rounds up, 65 to 128, in 64 bits so that a
    // value near the top of the range does not wrap to 0.
    if (value < 65) return 64;
    return static_cast<uint32_t>(std::min<uint64_t>((uint64_t{value} + 63) & ~uint64_t{63}, 6399936));
}

uint32_t FPXLevelsAbove(uint32_t full, uint32_t target) {
    // With a target of 0 the loop below would never end, since a side of 0 still reaches it.
    target = std::max(target, 1u);
    uint32_t count = 1;
    // Counts the full size and each half that still reaches the target, rounding down: 1000 with a
    // target of 100 gives 500, 250 and 125, so 4.
    for (uint32_t side = full >> 1; side >= target; side >>= 1) ++count;
    return count;
}

uint32_t FPXLevelSize(uint32_t full, uint32_t halvings) {
    uint64_t side = full;
    // Rounds up, so 129 halved twice gives 65, then 33. A side stops at 1 and a size of 0 stays 0;
    // the 64-bit sum keeps the largest size from wrapping.
    for (uint32_t i = 0; i < halvings && side > 1; ++i) side = (side + 1) / 2;
    return static_cast<uint32_t>(side);
}

HostMatrix FPXMatrixFromView(const std::array<float, 16>& a, float scale) {
    HostMatrix matrix;
    // The determinant of the matrix's upper-left 2 by 2 part. When it is nearly 0 there is no
    // inverse, and the default matrix is returned.
    const double d = double{a[0]} * a[5] - double{a[1]} * a[4];
    if (std::abs(d) <= 1e-6) return matrix;
    // The result is the inverse of the view's transform, transposed, with the translation in the
    // last row and multiplied by `scale`. With a[0] = a[5] = 2, a[3] = 1, the rest 0 and a scale
    // of 100, d is 4, m[0][0] is 0.5 and m[2][0] is -50.
    matrix.m[0][0] = HostFixFromDouble(a[5] / d);
    matrix.m[0][1] = HostFixFromDouble(-a[4] / d);
    matrix.m[1][0] = HostFixFromDouble(-a[1] / d);
    matrix.m[1][1] = HostFixFromDouble(a[0] / d);
    matrix.m[2][0] = HostFixFromDouble((double{a[7]} * a[1] - double{a[3]} * a[5]) / d * scale);
    matrix.m[2][1] = HostFixFromDouble((double{a[3]} * a[4] - double{a[7]} * a[0]) / d * scale);
    return matrix;
}

HostRect FPXRectFromRegion(const std::array<float, 4>& region, float scale) {
    const auto at = [scale](float value) {
        // Rounds by adding a half and holds the result to the range of a 16-bit coordinate.
        return TruncatedWithin(double{value} * scale + 0.5, -32768, 32767);
    };
    const auto [x, y, width, height] = region;
    // The region holds a corner and a size, the rectangle its edges in the order top, left,
    // bottom, right. The far edges are rounded from the sum: x 0.1 and width 1 at a scale of 480
    // give 48 and 528.
    return HostRect::Of(at(y), at(x), at(y + height), at(x + width));
}

double FPXSharpenValue(uint32_t fullHeight, uint32_t levelHeight, uint32_t levelWidth, uint32_t outWidth,
                       uint32_t outHeight) {
    // How many times smaller the level is than the full image, in whole steps and at least 1,
    // which also avoids a division by 0.
    const uint32_t q = levelHeight == 0 ? 1 : std::max(fullHeight / levelHeight, 1u);
    const uint32_t s = std::min(levelWidth, levelHeight);
    const uint32_t t = std::max(std::min(outWidth, outHeight), 1u);
    const auto s2 = static_cast<long double>(static_cast<int32_t>(s * s));
    const auto t2 = static_cast<long double>(static_cast<int32_t>(t * t));
    // For a full height of 1024, a level of 512 by 512 and an output of 1024 by 1024, q is 2 and
    // s2 / t2 is 0.25, so the sum is 1.75 + 2.5 + 1.5, about 5.75.
    long double value = 7.0L / std::pow(4.0L, static_cast<long double>(static_cast<int32_t>(q) - 1)) +
                        (q != 1 ? 2.5L : 0.0L) + 6.0L * s2 / t2 + s2 * 5.1e-6L / t2;
    // Outputs under 1000 on their shorter side get less. The factor reaches 1 at 1000, so there is
    // no jump there, and falls towards 0.06 for tiny outputs.
    if (t < 1000) value *= 0.94L * std::pow(t / 1000.0L, 1.097610796626L) + 0.06L;
    return static_cast<double>(value);
}

}  // namespace zv::flashpix
