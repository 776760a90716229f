// The selectors of graphics exporters. Containers, descriptions, references and profiles that a getter hands
// out are the caller's; an image source stays its owner's.
#pragma once

#include "frame/host/atoms.h"
#include "frame/host/codec.h"
#include "frame/host/data.h"
#include "frame/host/user_data.h"

namespace zv {

// Gives each operation of a graphics exporter its number and its argument types. The constants are
// empty; their types are what Call reads to turn typed arguments into the slots of a
// ComponentCallRecord, and what the receiving side must match when it takes them out again. Calls
// go to one ComponentInstance, and their answers come back through pointers, apart from the
// Result. A number or an argument type is therefore a contract: change it only together with the
// callers and the exporters that use it.
inline constexpr FourCC kExporterType = "grex"_cc;

// As the limit of an input or output.
inline constexpr uint32_t kNoLimit = 0xFFFFFFFF;

namespace exporter {
inline constexpr Selector<1, uint32_t*> RunExport;  // (out bytes written, or null)
// The answer is in the bool, not in the Result: only the generic CanDo and Version answer through
// the result code. Check the Result before reading the bool.
inline constexpr Selector<2, bool*> CanPassThrough;
inline constexpr Selector<3> PassThrough;
inline constexpr Selector<4, bool*, AtomContainer*> UseCompressor;
// Takes a container of the kind that UseCompressor hands out. Passing it here does not dispose of
// it, so the caller still owes it a HostAtomDisposeContainer.
inline constexpr Selector<5, AtomContainer, ImageDescHandle*> ExportWithCompressor;
inline constexpr Selector<6> WriteStandalone;
inline constexpr Selector<7, FourCC*, FourCC*> DefaultTypeAndCreator;
inline constexpr Selector<8, FourCC*> DefaultExtension;
inline constexpr Selector<9, AtomContainer*> MIMETypes;

// Settings.
inline constexpr Selector<11, ClientFilterProc, void*> SettingsDialog;
inline constexpr Selector<12, AtomContainer> SetSettings;
inline constexpr Selector<13, AtomContainer*> GetSettings;
inline constexpr Selector<14, Handle*> SettingsText;
// A bool is one byte, so it adds 1 << 8 to the 0xF0 that argLayout starts from and gives 0x1F0.
// The getter passes a pointer, which takes a full slot, 3 << 8, and gives 0x3F0.
inline constexpr Selector<15, bool> SetNoRecompress;
inline constexpr Selector<16, bool*> GetNoRecompress;
inline constexpr Selector<17, uint32_t> SetInterlace;
inline constexpr Selector<18, uint32_t*> GetInterlace;
inline constexpr Selector<19, UserData> SetMetadataList;
// Takes the list itself, as the setter does, and not a pointer to one. The caller must bring a
// list, since no new one can come back through this argument.
inline constexpr Selector<20, UserData> GetMetadataList;
inline constexpr Selector<21, uint32_t> SetTargetSize;
inline constexpr Selector<22, uint32_t*> GetTargetSize;
inline constexpr Selector<23, uint32_t> SetCompression;
inline constexpr Selector<24, uint32_t*> GetCompression;
inline constexpr Selector<25, uint32_t> SetQuality;
inline constexpr Selector<26, uint32_t*> GetQuality;
inline constexpr Selector<27, Fixed, Fixed> SetResolution;
inline constexpr Selector<28, Fixed*, Fixed*> GetResolution;
inline constexpr Selector<29, uint32_t> SetPixelDepth;
inline constexpr Selector<30, uint32_t*> GetPixelDepth;
inline constexpr Selector<33, Handle> SetColorProfile;
inline constexpr Selector<34, Handle*> GetColorProfile;
inline constexpr Selector<35, const ProgressHook*> SetProgressCallback;  // all bits set: the host's default
inline constexpr Selector<36, ProgressHook*> GetProgressCallback;

// The input.
inline constexpr Selector<37, Handle, FourCC, ImageDescHandle> SetInputDataRef;
inline constexpr Selector<38, Handle*, FourCC*> GetInputDataRef;
// A FileSpec holds a path of 4096 bytes and cannot be cast into one slot, so it goes by pointer.
inline constexpr Selector<39, const FileSpec*, ImageDescHandle> SetInputFile;
inline constexpr Selector<40, FileSpec*> GetInputFile;
inline constexpr Selector<41, Handle, ImageDescHandle> SetInputHandle;
inline constexpr Selector<42, Handle*> GetInputHandle;
inline constexpr Selector<43, const uint8_t*, uint32_t, ImageDescHandle> SetInputPtr;
inline constexpr Selector<44, const uint8_t**, uint32_t*> GetInputPtr;
inline constexpr Selector<45, ComponentInstance> SetInputImporter;
inline constexpr Selector<46, ComponentInstance*> GetInputImporter;
inline constexpr Selector<47, Picture> SetInputPicture;
inline constexpr Selector<48, Picture*> GetInputPicture;
inline constexpr Selector<49, Port> SetInputOffscreen;
inline constexpr Selector<50, Port*> GetInputOffscreen;
inline constexpr Selector<51, const PixMap*> SetInputPixmap;
// The answer points at a const record that belongs to the source's owner, so the caller neither
// changes nor frees it.
inline constexpr Selector<52, const PixMap**> GetInputPixmap;
// Compare the limit with kNoLimit before adding it to an offset: in 32 bits, 16 + 0xFFFFFFFF wraps
// round to 15.
inline constexpr Selector<53, uint32_t, uint32_t> SetInputOffsetAndLimit;
inline constexpr Selector<54, uint32_t*, uint32_t*> GetInputOffsetAndLimit;
inline constexpr Selector<55, bool*> InputIsCompressedData;
inline constexpr Selector<56, uint32_t*> GetInputDataSize;
// The buffer needs room for `size` bytes, as its pointer carries no length.
inline constexpr Selector<57, uint8_t*, uint32_t, uint32_t> ReadInputData;  // (buffer, offset, size)
inline constexpr Selector<58, ImageDescHandle*> GetInputImageDesc;
inline constexpr Selector<59, HostRect*> GetInputBounds;
// Answers a PixelFormat, the type that HostImgNewOffscreen takes, whereas GetPixelDepth answers a
// plain number.
inline constexpr Selector<60, PixelFormat*> GetSourceDepth;
// (port, device, source rectangle or null, destination rectangle)
inline constexpr Selector<61, Port, Device, const HostRect*, const HostRect*> DrawInput;

// The output.
inline constexpr Selector<62, Handle, FourCC> SetOutputDataRef;
inline constexpr Selector<63, Handle*, FourCC*> GetOutputDataRef;
inline constexpr Selector<64, const FileSpec*> SetOutputFile;
inline constexpr Selector<65, FileSpec*> GetOutputFile;
inline constexpr Selector<66, Handle> SetOutputHandle;
inline constexpr Selector<67, Handle*> GetOutputHandle;
// The offset and the limit have the same type, so exchanging them still compiles. The layout is
// 0xF0 | 3 << 8 | 3 << 10 | 1 << 12, which is 0x1FF0.
inline constexpr Selector<68, uint32_t, uint32_t, bool> SetOutputOffsetAndLimit;  // (offset, limit, truncate)
inline constexpr Selector<69, uint32_t*, uint32_t*, bool*> GetOutputOffsetAndLimit;
inline constexpr Selector<70, FourCC, FourCC> SetOutputTypeAndCreator;
inline constexpr Selector<71, FourCC*, FourCC*> GetOutputTypeAndCreator;
// Has no offset argument, unlike ReadOutputData, so where the bytes go depends on the output
// position that the instance keeps.
inline constexpr Selector<72, const uint8_t*, uint32_t> WriteOutputData;
inline constexpr Selector<73, uint32_t> SetOutputPosition;
inline constexpr Selector<74, uint32_t*> GetOutputPosition;
inline constexpr Selector<75, uint8_t*, uint32_t, uint32_t> ReadOutputData;  // (buffer, offset, size)

// More settings.
inline constexpr Selector<76, bool, int32_t, int32_t> SetThumbnail;  // (on, largest width, largest height)
inline constexpr Selector<77, bool*, int32_t*, int32_t*> GetThumbnail;
inline constexpr Selector<78, bool> SetExif;
inline constexpr Selector<79, bool*> GetExif;
// The number alone selects the operation, so the step from 79 to 84 must stay: renumbered to 80, a
// call would no longer reach an exporter that answers to 84.
inline constexpr Selector<84, uint32_t> SetStoredLong;
inline constexpr Selector<85, uint32_t*> GetStoredLong;
}  // namespace exporter

}  // namespace zv
