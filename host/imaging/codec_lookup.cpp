/*
 * Finds codec components by type and opens them for the callers that bring no instance of their
 * own. FindCodec does the searching for the others, and UseCodec adds the opening and leaves
 * ownership with the caller's `opened`.
 */
#include "host/imaging/codec_lookup.h"

#include <atomic>

#include "frame/host/imaging.h"

namespace zv {
namespace {

// A type of 0 would match any codec, and the base decompressor is none.
Component FindCodec(FourCC componentType, FourCC codecType) {
    if (OneOf(codecType, 0, "base"_cc)) return kNoComponent;
    return HostCompFindNext(kNoComponent, {componentType, codecType});
}

}  // namespace

// An instance that was passed in is handed back as it is, and `opened` stays untouched. Otherwise
// `*out` is only good for as long as `opened` lives.
Result host::UseCodec(FourCC componentType, FourCC codecType, ComponentInstance given, OwnedInstance& opened,
                      ComponentInstance* out) {
    if (given == kNoInstance) {
        const Component component = FindCodec(componentType, codecType);
        if (component == kNoComponent) return kNoCodec;
        TRY(HostCompOpen(component, opened.Out()));
    }
    *out = given != kNoInstance ? given : opened.Get();
    return kOk;
}

uint32_t host::NewSequenceId() {
    static std::atomic<uint32_t> serial = 0;
    // The count is atomic, so threads get different ids; the mask keeps them from being negative
    // when stored as signed.
    return ++serial & 0x7FFFFFFF;
}

Result HostImgFindCodec(FourCC codecType, Component* compressor) {
    *compressor = FindCodec(kCompressorType, codecType);
    return *compressor != kNoComponent ? kOk : kNoCodec;
}

Result HostImgGetCodecInfo(FourCC codecType, CodecInfoRecord* out) {
    // A compressor is preferred, and the decompressor answers for types that can only be read.
    const bool compresses = FindCodec(kCompressorType, codecType) != kNoComponent;
    OwnedInstance opened;
    ComponentInstance instance = kNoInstance;
    TRY(host::UseCodec(compresses ? kCompressorType : kDecompressorType, codecType, kNoInstance, opened,
                       &instance));
    return Call(instance, codec::CodecInfo, out);
}

void HostImgDecompressDone(uint32_t, Result result, uint32_t flags, const CompletionHook& hook) {
    if (hook) hook(result, flags);
}

}  // namespace zv
