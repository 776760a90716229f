/*
 * Serves a compound file's header and 512-byte sectors from either a graphics importer or a
 * decompressor's data, with a ring of fetched sectors in the base class. ReadHeader works at once,
 * but GetSector refuses until SetSectorShift has set up the ring. A fetch looks in the ring, goes
 * to the source on a miss, and marks an entry valid once its bytes are in place.
 */
#include "flashpix/spooler.h"

#include <atomic>

#include "flashpix/errors.h"
#include "frame/importer_support.h"

namespace zv::flashpix {
namespace {

// One flag for the whole process. Relaxed order is enough, since no other data is published
// through it. TGripSpooler keeps its sectors whatever it says.
std::atomic<bool> sectorCaching{true};

}  // namespace

void SetSectorCaching(bool on) {
    sectorCaching.store(on, std::memory_order_relaxed);
}

bool SectorCaching() {
    return sectorCaching.load(std::memory_order_relaxed);
}

TBasicSpooler::TBasicSpooler(uint32_t cacheBytes)
    : cacheBytes_(std::clamp<uint32_t>(cacheBytes, 512, 20480)) {}

Result TBasicSpooler::SetSectorShift(uint32_t shift) {
    if (shift != kSectorShift) return kMissing;
    sectorSize_ = kSectorSize;
    // The constructor's clamp keeps this between 1 and 40, the size of ring_: 1000 bytes give 1
    // entry, 20480 give 40.
    ringCount_ = static_cast<int>(cacheBytes_ >> kSectorShift);
    for (int i = 0; i < ringCount_; ++i) {
        ring_[i] = {};
        TRY(ring_[i].buffer.AllocateZeroed(kSectorSize));
    }
    return kOk;
}

const uint8_t* TBasicSpooler::FindInRing(uint32_t sector) const {
    for (int i = 0; i < ringCount_; ++i) {
        if (ring_[i].valid && ring_[i].sector == sector) return ring_[i].buffer.data();
    }
    return nullptr;
}

uint8_t* TBasicSpooler::NextRingBuffer() {
    if (ringCount_ == 0) return nullptr;
    ringIndex_ = (ringIndex_ + 1) % ringCount_;
    // Dropping the old sector first means that a failed read leaves no entry claiming bytes that
    // it does not hold.
    ring_[ringIndex_].valid = false;
    return ring_[ringIndex_].buffer.data();
}

void TBasicSpooler::Keep(uint32_t sector) {
    ring_[ringIndex_].sector = sector;
    ring_[ringIndex_].valid = true;
}

TGripSpooler::TGripSpooler(uint32_t cacheBytes, ComponentInstance importer)
    : TBasicSpooler(cacheBytes), importer_(importer) {
    if (importer == kNoInstance) {
        error_ = kBadParameter;
        return;
    }
    error_ = Call(importer, importer::GetDataOffsetAndSize, &dataOffset_, &dataSize_);
}

// A read that meets the end of the data gives what is there.
Result TGripSpooler::Read(uint32_t position, MutableBytes buffer) const {
    if (position >= dataSize_) return kPastData;
    const uint32_t count = std::min<uint64_t>(buffer.size(), dataSize_ - position);
    std::fill(buffer.begin() + count, buffer.end(), 0);
    return Allow(kEndOfData,
                 Call(importer_, importer::ReadData, buffer.data(), dataOffset_ + position, count));
}

Result TGripSpooler::ReadHeader(MutableBytes header) {
    if (dataSize_ < header.size()) return kPastData;
    return Read(0, header);
}

Result TGripSpooler::GetSector(const uint8_t** out, uint32_t sector) {
    if (sectorSize_ == 0) return kPastData;
    if (const uint8_t* kept = FindInRing(sector)) {
        *out = kept;
        return kOk;
    }
    // Computed in 64 bits, so a large sector number cannot wrap. Of 1200 bytes, sector 1 starts at
    // 1024 and comes back as 176 bytes of data and 336 zeros.
    const uint64_t position = kHeaderSize + uint64_t{sector} * kSectorSize;
    if (position >= dataSize_) return kPastData;
    uint8_t* buffer = NextRingBuffer();
    TRY(Read(static_cast<uint32_t>(position), {buffer, kSectorSize}));
    Keep(sector);
    *out = buffer;
    return kOk;
}

TImdcSpooler::TImdcSpooler(const BandDecodeParams& params, uint32_t cacheBytes)
    : TBasicSpooler(cacheBytes), source_(params) {}

// Sectors kept for the last band are still found by number, so the new parameters must describe
// the same file.
void TImdcSpooler::Reset(const BandDecodeParams& params) {
    source_ = DataSource(params);
}

Result TImdcSpooler::ReadHeader(MutableBytes header) {
    if (source_.Size() < header.size()) return kPastData;
    TRY(source_.SeekTo(0));
    return source_.Read(header) == kOk ? kOk : kPastData;
}

// Data in memory is used in place. Through the data-loading procedure, sectors come in loads of many at a
// time; while caching is on, each is also kept in the ring.
Result TImdcSpooler::GetSector(const uint8_t** out, uint32_t sector) {
    if (sectorSize_ == 0) return kPastData;
    const uint64_t position = kHeaderSize + uint64_t{sector} * kSectorSize;
    // A whole sector must be there: of 1200 bytes, sector 0 (512 to 1023) is served and sector 1
    // is refused.
    if (position + kSectorSize > source_.Size()) return kPastData;
    if (!source_.InMemory()) {
        if (const uint8_t* kept = FindInRing(sector)) {
            *out = kept;
            return kOk;
        }
    }
    Bytes bytes;
    if (source_.SeekTo(position) != kOk || source_.Take(kSectorSize, &bytes) != kOk) return kPastData;
    *out = bytes.data();
    // Turning caching off stops additions, not the lookup above. The entry is taken after the
    // fetch has succeeded, so a failed one pushes nothing out.
    if (!source_.InMemory() && SectorCaching()) {
        uint8_t* buffer = NextRingBuffer();
        std::ranges::copy(bytes, buffer);
        Keep(sector);
        *out = buffer;
    }
    return kOk;
}

}  // namespace zv::flashpix
