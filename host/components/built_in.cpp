/*
 * Lists the host's own components, each with its kind, name and dispatch entry. The registry
 * copies the list in this order when it is first used, so a row's place fixes its component's id
 * and its turn in a search.
 */
#include "host/components/built_in.h"

#include "host/components/registry.h"

namespace zv::host {

std::span<const Registration> BuiltInComponents() {
    constexpr FourCC kHost = "zarv"_cc;
    // Static, because the returned span points into it after the call. Order matters to a search
    // that leaves the subtype open: for 'grip' it meets BaseImporter before JPEGImporter.
    static constexpr Registration kComponents[] = {
        {{"dhlr"_cc, "alis"_cc, kHost}, "FileHandler", DispatchFileHandler},
        {{"dhlr"_cc, "hndl"_cc, kHost}, "HandleHandler", DispatchHandleHandler},
        {{"grip"_cc, "grip"_cc, kHost}, "BaseImporter", DispatchBaseImporter},
        {{"imdc"_cc, "base"_cc, kHost}, "BaseDecompressor", DispatchBaseDecompressor},
        {{"imco"_cc, "raw "_cc, kHost}, "RawCodec", DispatchRawCodec},
        {{"imdc"_cc, "raw "_cc, kHost}, "RawCodec", DispatchRawCodec},
        {{"dcom"_cc, "zlib"_cc, kHost}, "Deflater", DispatchDeflater},
        {{"grip"_cc, "JPEG"_cc, kHost}, "JPEGImporter", DispatchJPEGImporter},
        {{"imdc"_cc, "jpeg"_cc, kHost}, "JPEGDecompressor", DispatchJPEGDecompressor},
        {{"mhlr"_cc, "text"_cc, kHost}, "TextMediaHandler", DispatchTextMediaHandler},
        {{"txtc"_cc, "tx3g"_cc, "text"_cc}, "TextConverter", DispatchTextConverter},
        {{"imco"_cc, "jpeg"_cc, kHost}, "JPEGCompressor", DispatchJPEGCompressor},
        {{"scdi"_cc, "imag"_cc, kHost}, "CompressionDialog", DispatchCompressionDialog},
    };
    return kComponents;
}

}  // namespace zv::host
