// The FlashPix reader as the two components see it: spoolers over their data, the image view over them, the
// view record, reading a range of tiles into a band, the description extensions and the geometry.
#pragma once

#include "flashpix/image_view.h"
#include "frame/host/math.h"

namespace zv::flashpix {

inline constexpr FourCC kIndexExtension = "indx"_cc;
inline constexpr FourCC kViewExtension = "fpxt"_cc;

Result FPXCreateGripSpooler(uint32_t cacheBytes, ComponentInstance importer,
                            std::unique_ptr<TBasicSpooler>* out);
Result FPXCreateImdcSpooler(const BandDecodeParams& params, uint32_t cacheBytes,
                            std::unique_ptr<TBasicSpooler>* out);
void FPXResetImdcSpooler(TBasicSpooler& spooler, const BandDecodeParams& params);
void FPXRewindSpooler(TImageViewObject& view);

// The class id of the root storage.
bool FPXGetStorageInfo(const TFPX_OLEStorage& storage, ClassId* clsid);
bool FPXIsImageViewClass(const ClassId& clsid);

// Takes the spooler over; on failure everything is gone.
Result FPXOpenImageView(std::unique_ptr<TBasicSpooler> spooler, std::unique_ptr<TImageViewObject>* out);

Result FPXReadInfo(TImageViewObject& view, FPXViewRecord* out);
Result FPXReadRegion(TImageViewObject& view, uint32_t level, double sharpenParam, FPXRegionRecord& record);
Result FPXGetSummaryInfo(TImageViewObject& view, FPXImageInfo* out);
Result FPXGetIccProfile(TImageViewObject& view, std::vector<uint8_t>* out);

void FPXSetRegionRecord(Port owner, const PixMap& destination, uint16_t formatWord, int rows, int columns,
                        FPXRegionRecord& record);

Result FPXAddIndexExtension(uint32_t index, ImageDescHandle desc);
Result FPXGetIndexExtension(ImageDescHandle desc, uint32_t* index);
Result FPXAddViewExtension(const FPXViewRecord& record, ImageDescHandle desc);
Result FPXGetViewExtension(ImageDescHandle desc, FPXViewRecord* record);

float FPXHypot(float a, float b);
float FPXMaxFloat(float a, float b);
bool FPXNearlyEqual(float a, float b, float tolerance);
uint32_t FPXTileFloor(uint32_t value);
uint32_t FPXTileCeil(uint32_t value);
uint32_t FPXLevelsAbove(uint32_t full, uint32_t target);
// The size of a level `halvings` below the full one, rounded up as the levels are.
uint32_t FPXLevelSize(uint32_t full, uint32_t halvings);
HostMatrix FPXMatrixFromView(const std::array<float, 16>& affine, float scale);
HostRect FPXRectFromRegion(const std::array<float, 4>& region, float scale);
double FPXSharpenValue(uint32_t fullHeight, uint32_t levelHeight, uint32_t levelWidth, uint32_t outWidth,
                       uint32_t outHeight);

}  // namespace zv::flashpix
