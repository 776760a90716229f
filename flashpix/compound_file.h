// A compound file, read only: a 512-byte header, sectors chained through an allocation table, a directory of
// 128-byte entries in trees of siblings, and a mini stream for small streams. Only 512-byte sectors.
//
// The classes below raise their errors as CompoundFileError; opening the file, a stream or a storage, and
// reading a stream catch them and answer results.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flashpix/spooler.h"

namespace zv::flashpix {

inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kNoEntry = 0xFFFFFFFF;

using ClassId = std::array<uint8_t, 16>;  // as stored: u32, u16, u16 little-endian, then 8 bytes

struct DirectoryRecord {
    std::string name;  // reduced to bytes
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t left = kNoEntry;
    uint32_t right = kNoEntry;
    uint32_t child = kNoEntry;
    ClassId clsid{};
    uint32_t stateBits = 0;
    uint64_t created = 0;
    uint64_t modified = 0;
    uint32_t startSector = kEndOfChain;
    uint32_t size = 0;
};

class TMS_OLEHeader;

// The sectors of one chain, found once, in order, and kept: a stream is read anywhere without walking its
// chain from the start again. A chain that comes back to a sector loops, and is broken.
class SectorChain {
public:
    SectorChain(uint32_t start, bool isMini) : start_(start), isMini_(isMini) {}

    // The sector at that place in the chain, or kEndOfChain when the chain is shorter.
    uint32_t At(TMS_OLEHeader& header, size_t index);

private:
    uint32_t start_;
    bool isMini_;
    bool ended_ = false;
    std::vector<uint32_t> sectors_;
    std::vector<bool> seen_;
};

class TMS_OLEHeader {
public:
    explicit TMS_OLEHeader(std::unique_ptr<TBasicSpooler> spooler);

    TBasicSpooler& spooler() const { return *spooler_; }
    uint32_t miniStreamCutoff() const { return miniStreamCutoff_; }
    uint32_t miniSectorSize() const { return miniSectorSize_; }

    uint32_t NextSector(uint32_t sector);
    uint32_t NextMiniSector(uint32_t sector);
    const uint8_t* SectorData(uint32_t sector);
    const uint8_t* MiniSectorData(uint32_t sector);
    // The longest chain there can be of sectors, or of mini sectors.
    uint32_t MaxChain(bool isMini) const;

    DirectoryRecord ReadEntry(uint32_t entry);
    // Looks through the sibling tree from `start`: every entry, in no particular order, each at most once.
    bool FindName(uint32_t start, std::string_view name, DirectoryRecord* out);

    // Forgets the one-sector cache, so that the next fetch asks the spooler.
    void Rewind() { cachedData_ = nullptr; }

private:
    // The constructor's steps: the header's fields, then the tables, each checked against the sectors there
    // are.
    void ReadHeaderFields(Bytes header);
    void LoadDifat(uint32_t sectors);
    void LoadMiniFat(uint32_t sectors);

    uint32_t FatSectorNumber(uint32_t index);

    std::unique_ptr<TBasicSpooler> spooler_;
    uint32_t sectorSize_ = kSectorSize;
    uint32_t miniSectorSize_ = 64;
    uint32_t fatSectors_ = 0;
    uint32_t directoryStart_ = kEndOfChain;
    uint32_t miniStreamCutoff_ = 4096;
    uint32_t miniFatStart_ = kEndOfChain;
    uint32_t miniFatSectors_ = 0;
    uint32_t difatStart_ = kEndOfChain;
    uint32_t difatSectors_ = 0;
    std::vector<uint32_t> headerDifat_;
    HostArray<uint32_t> difat_;  // the FAT sector numbers after the first 109
    HostArray<uint32_t> fat_;
    HostArray<uint8_t> fatLoaded_;
    HostArray<uint32_t> miniFat_;
    std::unique_ptr<SectorChain> directory_;
    std::unique_ptr<SectorChain> miniStream_;
    uint32_t miniStreamSize_ = 0;
    uint32_t cachedSector_ = 0;
    const uint8_t* cachedData_ = nullptr;
};

// A stream, read through its chain of sectors, or of mini sectors in the mini stream.
class TMS_OLEStream {
public:
    TMS_OLEStream(std::shared_ptr<TMS_OLEHeader> header, const DirectoryRecord& record, bool isMini);

    uint32_t size() const { return size_; }
    uint32_t position() const { return position_; }

    // Origin 0 from the start, 1 from here. kStorageFailed at or past the end, where the position stays.
    Result Seek(int64_t offset, int origin);
    // All of `buffer` or nothing: kStorageFailed past the end, or when the chain ends early.
    Result Read(MutableBytes buffer);

private:
    std::shared_ptr<TMS_OLEHeader> header_;
    uint32_t size_;
    bool isMini_;
    uint32_t position_ = 0;
    SectorChain chain_;
};

class TMS_OLEStorage {
public:
    TMS_OLEStorage(std::shared_ptr<TMS_OLEHeader> header, DirectoryRecord record)
        : header_(std::move(header)), record_(std::move(record)) {}

    const DirectoryRecord& record() const { return record_; }
    TMS_OLEHeader& header() const { return *header_; }

    Result OpenStream(std::string_view name, std::unique_ptr<TMS_OLEStream>* out);
    Result OpenStorage(std::string_view name, std::unique_ptr<TMS_OLEStorage>* out);

private:
    std::shared_ptr<TMS_OLEHeader> header_;
    DirectoryRecord record_;
};

class TFPX_OLEStream;
class TFPX_OLEPropertySet;

// The storage that the layers above use. One without an inner storage opens nothing.
class TFPX_OLEStorage {
public:
    explicit TFPX_OLEStorage(std::unique_ptr<TMS_OLEStorage> storage) : storage_(std::move(storage)) {}

    bool OpenStream(std::string_view name, std::unique_ptr<TFPX_OLEStream>* out);
    bool OpenStorage(std::string_view name, std::unique_ptr<TFPX_OLEStorage>* out);
    bool OpenPropertySet(std::string_view name, std::unique_ptr<TFPX_OLEPropertySet>* out);
    // The class id of the storage's entry; false without one.
    bool GetInfo(ClassId* clsid) const;

    void RewindHeader() {
        if (storage_) storage_->header().Rewind();
    }
    TBasicSpooler* spooler() const { return storage_ ? &storage_->header().spooler() : nullptr; }

private:
    std::unique_ptr<TMS_OLEStorage> storage_;
};

// Builds the header over the spooler, which it takes over, and the root storage.
Result FPXOpenCompoundFile(std::unique_ptr<TBasicSpooler> spooler, std::unique_ptr<TFPX_OLEStorage>* out);

}  // namespace zv::flashpix
