/*
 * Walks the file header by header, stepping over payloads, until the wanted type turns up or a
 * read fails.
 */
#include "formats/zvif/atoms.h"

#include "frame/bytes/reader.h"
#include "frame/importer_support.h"

namespace zv::zvif {

Result ZvifFindAtom(const TargetedStorage& self, FourCC type, AtomPlace* out) {
    for (uint64_t offset = 0;;) {
        std::array<uint8_t, kAtomHeaderSize> header;
        TRY(CallImporterReadData(self, offset, header));
        ByteReader reader(header);
        const int32_t size = reader.I32();
        const FourCC found = reader.U32();
        // A size of 0 would read the same header for ever. Sizes from 0x80000000 up turn negative
        // as int32_t and fail here too.
        if (size < int32_t{kAtomHeaderSize} || offset + size > UINT32_MAX) return kBadImageData;
        if (found == type) {
            *out = {static_cast<uint32_t>(offset + kAtomHeaderSize),
                    static_cast<uint32_t>(size - kAtomHeaderSize)};
            return kOk;
        }
        offset += size;
    }
}

}  // namespace zv::zvif
