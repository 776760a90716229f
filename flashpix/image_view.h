// A FlashPix file's one image view: the Global Info names the data object that is shown, which is a source
// image or the output of a transform over one; the transform carries the view's parameters.
#pragma once

#include <map>

#include "flashpix/tiles.h"

namespace zv::flashpix {

// The class of a FlashPix file's root storage.
inline constexpr ClassId kImageViewClass{0x00, 0x67, 0x61, 0x56, 0x54, 0xC1, 0xCE, 0x11,
                                         0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};

// The descriptive metadata of the Image Info set: each field that the file has, in the form that its id
// calls for.
struct InfoBlock {
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<std::u16string> strings;
    std::vector<uint32_t> words;
    std::vector<uint8_t> bytes;
};
struct InfoTriple {
    float first = 0;
    float second = 0;
    uint32_t third = 0;
};
using InfoValue = std::variant<uint32_t, float, double, uint64_t, std::u16string, std::vector<std::u16string>,
                               std::vector<uint32_t>, PropertyValue, InfoTriple, InfoBlock>;

struct FPXImageInfo {
    bool hasImageInfo = false;
    std::map<uint32_t, InfoValue> fields;

    const std::u16string* Text(uint32_t id) const;
    bool Has(uint32_t id) const { return fields.contains(id); }
};

class TImageObject {
public:
    TImageObject(TFPX_OLEStorage* parent, const std::string& name);

    Result error() const { return error_; }
    uint32_t resolutionCount() const { return resolutionCount_; }
    uint32_t fullWidth() const { return fullWidth_; }
    uint32_t fullHeight() const { return fullHeight_; }
    float displayWidth() const { return displayWidth_; }
    float displayHeight() const { return displayHeight_; }
    uint32_t displayUnit() const { return displayUnit_; }
    const PixelModeRecord& mode() const { return mode_; }

    Result ReadResolutionInfo(uint32_t level, ResolutionInfo* out);
    Result OpenLevel(uint32_t level);
    Result ReadTiles(FPXRegionRecord& record, uint32_t level, const std::optional<Colour3>& constant);
    Result ReadImageInfo(FPXImageInfo* out);
    Result ReadIccProfile(uint32_t number, std::vector<uint8_t>* out);

private:
    Result FindContents(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out);
    Result ReadModeRecord(uint32_t id, PixelModeRecord* out);

    Result error_ = kOk;
    uint32_t resolutionCount_ = 0;
    uint32_t fullWidth_ = 0;
    uint32_t fullHeight_ = 0;
    float displayHeight_ = 0;
    float displayWidth_ = 0;
    uint32_t displayUnit_ = 0;
    PixelModeRecord mode_;
    std::optional<uint32_t> openLevel_;
    std::unique_ptr<TSubImageObject> level_;
    std::unique_ptr<TFPX_OLEStorage> storage_;
    std::unique_ptr<TFPX_OLEPropertySet> summaryInfo_;
    std::unique_ptr<TFPX_OLEPropertySet> imageContents_;
    std::unique_ptr<TFPX_OLEPropertySet> imageInfo_;
    std::unique_ptr<TJPEGDECompressor> jpegDecoder_;
};

class TImageViewObject {
public:
    explicit TImageViewObject(std::unique_ptr<TFPX_OLEStorage> root);

    Result error() const { return error_; }
    const ViewTransform& transform() const { return transform_; }
    TBasicSpooler* spooler() const { return rootStorage_ ? rootStorage_->spooler() : nullptr; }
    void Rewind() { rootStorage_->RewindHeader(); }

    Result EnsureSourceImage();
    TImageObject* sourceImage() const { return sourceImage_.get(); }

    ConversionTables& tables() { return tables_; }
    double sharpenParam = 10.0;

private:
    Result ReadGlobalInfo();
    Result ReadTransformValues();
    Result FindGlobal(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out);
    Result FindTransform(uint32_t id, std::unique_ptr<TFPX_OLEProperty>* out);

    Result error_ = kOk;
    std::unique_ptr<TFPX_OLEStorage> rootStorage_;
    std::unique_ptr<TImageObject> sourceImage_;
    ViewTransform transform_;
    ConversionTables tables_;
    std::unique_ptr<TFPX_OLEPropertySet> globalInfo_;
    std::unique_ptr<TFPX_OLEPropertySet> shownObject_;
    std::unique_ptr<TFPX_OLEPropertySet> inputObject_;
    std::unique_ptr<TFPX_OLEPropertySet> transformSet_;
    uint32_t sourceId_ = 0;
    uint32_t alternateId_ = 1;
    uint32_t outputId_ = 2;
};

// The number of halvings that bring a size to 64 or less, counted as the format does: rounding up, so that
// 129 takes two.
uint32_t FPXHalvings(uint32_t size);

}  // namespace zv::flashpix
