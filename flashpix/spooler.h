// The byte sources under a compound file: the data of a graphics importer, or the compressed data of a
// decompression. Both keep a ring of sector buffers.
#pragma once

#include "frame/bytes/data_source.h"
#include "frame/host/importer.h"
#include "frame/owners.h"

namespace zv::flashpix {

inline constexpr uint32_t kSectorShift = 9;
inline constexpr uint32_t kSectorSize = 1 << kSectorShift;
inline constexpr uint32_t kHeaderSize = 512;

// While it is on, a decompressor's spooler keeps every sector that it fetches in its ring. The tile reader
// turns it off around a tile's bytes, so that tiles do not push the tables and the directory out.
void SetSectorCaching(bool on);
bool SectorCaching();

class TBasicSpooler {
public:
    // Between 512 and 20480 bytes: a ring of at most 40 sectors.
    explicit TBasicSpooler(uint32_t cacheBytes);
    TBasicSpooler(const TBasicSpooler&) = delete;
    TBasicSpooler& operator=(const TBasicSpooler&) = delete;
    virtual ~TBasicSpooler() = default;

    // Only 512-byte sectors are read; anything else is refused and changes nothing.
    virtual Result SetSectorShift(uint32_t shift);
    virtual Result ReadHeader(MutableBytes header) = 0;
    // The sector's 512 bytes, good until the next fetch.
    virtual Result GetSector(const uint8_t** out, uint32_t sector) = 0;
    // The sectors that the data holds after the header, counting a last partial one: no chain is longer.
    virtual uint32_t SectorCount() const = 0;

    Result error() const { return error_; }

protected:
    const uint8_t* FindInRing(uint32_t sector) const;
    // The next entry, round-robin; it holds no sector until Keep.
    uint8_t* NextRingBuffer();
    void Keep(uint32_t sector);

    static uint32_t SectorsIn(uint64_t bytes) {
        return bytes <= kHeaderSize ? 0 : static_cast<uint32_t>((bytes - kHeaderSize + kSectorSize - 1) >> 9);
    }

    Result error_ = kOk;
    uint32_t cacheBytes_ = 0;
    uint32_t sectorSize_ = 0;

private:
    struct RingEntry {
        HostArray<uint8_t> buffer;
        uint32_t sector = 0;
        bool valid = false;
    };
    std::array<RingEntry, 40> ring_;
    int ringIndex_ = 0;
    int ringCount_ = 0;
};

// Reads a graphics importer's data through the importer's base.
class TGripSpooler final : public TBasicSpooler {
public:
    TGripSpooler(uint32_t cacheBytes, ComponentInstance importer);

    Result ReadHeader(MutableBytes header) override;
    Result GetSector(const uint8_t** out, uint32_t sector) override;
    uint32_t SectorCount() const override { return SectorsIn(dataSize_); }

private:
    Result Read(uint32_t position, MutableBytes buffer) const;

    ComponentInstance importer_;
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
};

// Reads a decompressor's data, in memory or through the data-loading procedure.
class TImdcSpooler final : public TBasicSpooler {
public:
    TImdcSpooler(const BandDecodeParams& params, uint32_t cacheBytes);

    // Aims the spooler at the data of a new band, which starts again at the file's first byte. The ring
    // stays.
    void Reset(const BandDecodeParams& params);

    Result ReadHeader(MutableBytes header) override;
    Result GetSector(const uint8_t** out, uint32_t sector) override;
    uint32_t SectorCount() const override { return SectorsIn(source_.Size()); }

private:
    DataSource source_;
};

}  // namespace zv::flashpix
