/*
 * Opens a compound file and reads its directory, storages and streams on top of a spooler that
 * supplies whole sectors. TMS_OLEHeader loads the tables once and is then shared by every storage
 * and stream opened from it, so the spooler lives as long as the last of them. A lookup runs from
 * a storage's child entry through FindName to a DirectoryRecord, and a stream then turns a byte
 * position into a sector through its SectorChain, which asks the header for each next link. Sector
 * fetches go through SectorData and its one-sector cache, so a caller must finish with one
 * sector's bytes before it asks for anything that may fetch another.
 */
#include "flashpix/compound_file.h"

#include "flashpix/errors.h"
#include "flashpix/property_set.h"
#include "frame/bytes/reader.h"

namespace zv::flashpix {
namespace {

constexpr std::array<uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::array<uint8_t, 8> kEarlySignature{0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0};
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kEntriesPerSector = kSectorSize / kEntrySize;
constexpr uint32_t kWordsPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatEntries = 109;

// Sector numbers above this mark free sectors and the tables' own, never a next sector.
constexpr uint32_t kLastSectorNumber = 0xFFFFFFFA;

// If the reader has too few bytes and returns none, the id stays all zero.
ClassId ReadClassId(ByteReader& reader) {
    ClassId clsid{};
    const Bytes bytes = reader.Take(clsid.size());
    if (!bytes.empty()) std::ranges::copy(bytes, clsid.begin());
    return clsid;
}

// Each of the 31 UTF-16 units becomes one byte: its low byte, or its high byte where the low one is 0 (for
// the first unit, only a high byte above 37).
std::string ReduceUnits(Bytes units) {
    std::string name;
    for (size_t i = 0; i + 1 < units.size() && i / 2 < 31; i += 2) {
        const uint8_t low = units[i];
        const uint8_t high = units[i + 1];
        // A unit 0x0041 gives 0x41 and 0x0005 gives 5. A unit 0x3000 has a low byte of 0, so it
        // gives 0x30, even in first place since 48 is above 37; 0x2500 in first place gives 0 and
        // the name is empty.
        const uint8_t byte = low != 0 ? low : (i == 0 && high <= 37 ? 0 : high);
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

}  // namespace

// Extends the known part of the chain link by link until it covers `index`; places already found
// are answered without touching the tables. On a fresh chain, index 2 takes start_ and then two
// lookups.
uint32_t SectorChain::At(TMS_OLEHeader& header, size_t index) {
    while (sectors_.size() <= index) {
        if (ended_) return kEndOfChain;
        const uint32_t next = sectors_.empty() ? start_
                              : isMini_        ? header.NextMiniSector(sectors_.back())
                                               : header.NextSector(sectors_.back());
        // This test has to come before the limit test, since the end mark is itself above any
        // limit. A start_ of kEndOfChain ends here too, which makes an empty chain. `ended_` keeps
        // later calls from following the last link again.
        if (next > kLastSectorNumber) {
            ended_ = true;
            return kEndOfChain;
        }
        const uint32_t limit = header.MaxChain(isMini_);
        // The bound is checked before `next` indexes seen_, which is sized once, to the limit at
        // the first link.
        if (next >= limit) Raise(isMini_ ? kSectorBeyondTable : kBrokenFile);
        if (seen_.empty()) seen_.resize(limit);
        if (seen_[next]) Raise(kBrokenFile);
        seen_[next] = true;
        sectors_.push_back(next);
    }
    return sectors_[index];
}

// The order of the steps matters. The sector shift is set before sectors are counted, the DIFAT is
// loaded before anything asks where a FAT sector is, and fat_ is allocated before LoadMiniFat and
// ReadEntry, whose chains may call NextSector.
TMS_OLEHeader::TMS_OLEHeader(std::unique_ptr<TBasicSpooler> spooler) : spooler_(std::move(spooler)) {
    if (!spooler_) Raise(kBadParameter);
    std::array<uint8_t, kHeaderSize> bytes{};
    RaiseOnFailure(spooler_->ReadHeader(bytes));
    const Bytes signature = Bytes(bytes).first(8);
    if (!std::ranges::equal(signature, kSignature) && !std::ranges::equal(signature, kEarlySignature)) {
        Raise(kBrokenFile);
    }
    ReadHeaderFields(bytes);
    directory_ = std::make_unique<SectorChain>(directoryStart_, false);

    // Every table is compared with the sectors that the data holds before it is allocated.
    const uint32_t sectors = spooler_->SectorCount();
    LoadDifat(sectors);
    if (fatSectors_ > 0) {
        if (fatSectors_ > sectors) Raise(kBrokenFile);
        // Only room is made here; NextSector fills each FAT sector's 128 entries when first
        // needed, and the zeroed flags record which are filled. The product is taken as size_t so
        // that it is not cut to 32 bits.
        RaiseOnFailure(fat_.Allocate(size_t{fatSectors_} * kWordsPerSector));
        RaiseOnFailure(fatLoaded_.AllocateZeroed(fatSectors_));
    }
    LoadMiniFat(sectors);

    // Entry 0 is the root, whose start sector and size describe the mini stream rather than a
    // stream of its own.
    const DirectoryRecord root = ReadEntry(0);
    miniStream_ = std::make_unique<SectorChain>(root.startSector, false);
    miniStreamSize_ = root.size;
}

void TMS_OLEHeader::ReadHeaderFields(Bytes header) {
    ByteReader reader(header, std::endian::little);
    // The fields lie at fixed offsets: the shifts at 30 and 32, then the FAT count at 44, the
    // directory start at 48, the cutoff at 56, the mini FAT at 60 and 64, and the DIFAT at 68 and
    // 72. The list of FAT sectors starts at 76, and 109 entries of 4 bytes end exactly at 512.
    reader.SeekTo(30);
    const uint16_t sectorShift = reader.U16();
    const uint16_t miniSectorShift = reader.U16();
    reader.SeekTo(44);
    fatSectors_ = reader.U32();
    directoryStart_ = reader.U32();
    reader.Skip(4);
    miniStreamCutoff_ = reader.U32();
    miniFatStart_ = reader.U32();
    miniFatSectors_ = reader.U32();
    difatStart_ = reader.U32();
    difatSectors_ = reader.U32();
    for (uint32_t i = 0; i < std::min(fatSectors_, kHeaderDifatEntries); ++i)
        headerDifat_.push_back(reader.U32());
    // A mini sector larger than a sector is refused when the mini stream is read.
    miniSectorSize_ = miniSectorShift <= 16 ? 1u << miniSectorShift : 1u << 16;
    if (spooler_->SetSectorShift(sectorShift) != kOk) Raise(kBrokenFile);
}

// The FAT sector numbers beyond those in the header: each DIFAT sector holds 127 and then the next's number.
void TMS_OLEHeader::LoadDifat(uint32_t sectors) {
    if (difatSectors_ == 0) return;
    if (difatSectors_ > sectors) Raise(kBrokenFile);
    RaiseOnFailure(difat_.Allocate(size_t{difatSectors_} * (kWordsPerSector - 1)));
    uint32_t sector = difatStart_;
    // The links are in the DIFAT sectors themselves, so no FAT is needed yet. The count bounds the
    // loop even if the links go round, and the last sector's link is read but not followed. Sector
    // i = 1 fills difat_ from slot 127.
    for (uint32_t i = 0; i < difatSectors_; ++i) {
        ByteReader words({SectorData(sector), kSectorSize}, std::endian::little);
        for (uint32_t k = 0; k + 1 < kWordsPerSector; ++k)
            difat_[i * (kWordsPerSector - 1) + k] = words.U32();
        sector = words.U32();
    }
}

// Unlike the FAT, the mini FAT is read whole at opening. Its own sectors form an ordinary chain,
// and one shorter than the header's count is a broken file.
void TMS_OLEHeader::LoadMiniFat(uint32_t sectors) {
    if (miniFatSectors_ == 0) return;
    if (miniFatSectors_ > sectors) Raise(kBrokenFile);
    RaiseOnFailure(miniFat_.Allocate(size_t{miniFatSectors_} * kWordsPerSector));
    SectorChain chain(miniFatStart_, false);
    for (uint32_t i = 0; i < miniFatSectors_; ++i) {
        const uint32_t sector = chain.At(*this, i);
        if (sector == kEndOfChain) Raise(kBrokenFile);
        // The words are copied out before the next At, which may fetch a FAT sector and replace
        // the cached one.
        ByteReader words({SectorData(sector), kSectorSize}, std::endian::little);
        for (uint32_t k = 0; k < kWordsPerSector; ++k) miniFat_[i * kWordsPerSector + k] = words.U32();
    }
}

uint32_t TMS_OLEHeader::MaxChain(bool isMini) const {
    return isMini ? static_cast<uint32_t>(miniFat_.size()) : spooler_->SectorCount();
}

// NextSector has already held `index` below fatSectors_, so an index past the header's list is at
// least 109 and the subtraction cannot wrap. Index 109 is difat_[0] and 236 is difat_[127].
uint32_t TMS_OLEHeader::FatSectorNumber(uint32_t index) {
    if (index < headerDifat_.size()) return headerDifat_[index];
    if (index - kHeaderDifatEntries < difat_.size()) return difat_[index - kHeaderDifatEntries];
    Raise(kBrokenFile);
}

// Sector 300 has its link in FAT sector 300 / 128 = 2, which is loaded on first use; the link is
// then fat_[300].
uint32_t TMS_OLEHeader::NextSector(uint32_t sector) {
    const uint32_t index = sector / kWordsPerSector;
    if (index >= fatSectors_) Raise(kSectorBeyondTable);
    if (!fatLoaded_[index]) {
        const uint8_t* data = SectorData(FatSectorNumber(index));
        for (uint32_t k = 0; k < kWordsPerSector; ++k)
            fat_[index * kWordsPerSector + k] = LoadLittle<uint32_t>(data + 4 * k);
        // Set only after the copy, so that a fetch that raises leaves the FAT sector to be tried
        // again.
        fatLoaded_[index] = 1;
    }
    return fat_[sector];
}

uint32_t TMS_OLEHeader::NextMiniSector(uint32_t sector) {
    if (sector >= miniFat_.size()) Raise(kSectorBeyondTable);
    return miniFat_[sector];
}

const uint8_t* TMS_OLEHeader::SectorData(uint32_t sector) {
    if (cachedData_ && cachedSector_ == sector) return cachedData_;
    const uint8_t* data = nullptr;
    if (spooler_->GetSector(&data, sector) != kOk) Raise(kBrokenFile);
    cachedSector_ = sector;
    cachedData_ = data;
    return data;
}

// With mini sectors of 64 bytes, 8 fit in a sector: mini sector 10 is in the mini stream's sector
// 1, at byte 2 * 64 = 128. The chain is asked before SectorData because following it may itself
// fetch sectors.
const uint8_t* TMS_OLEHeader::MiniSectorData(uint32_t sector) {
    // Zero when a mini sector is larger than 512 bytes; it must be refused before the divisions
    // below.
    const uint32_t perSector = sectorSize_ / miniSectorSize_;
    if (perSector == 0) Raise(kNoEntriesPerSector);
    // The product is 64-bit so that a large sector number cannot wrap back into range.
    if (uint64_t{sector} * miniSectorSize_ >= miniStreamSize_) Raise(kBrokenFile);
    const uint32_t holder = miniStream_->At(*this, sector / perSector);
    if (holder == kEndOfChain) Raise(kBrokenFile);
    return SectorData(holder) + (sector % perSector) * miniSectorSize_;
}

// Four entries fit in a sector, so entry 5 is in the directory chain's sector 1, at byte 128. An
// entry number past the directory's end finds no sector and raises.
DirectoryRecord TMS_OLEHeader::ReadEntry(uint32_t entry) {
    const uint32_t sector = directory_->At(*this, entry / kEntriesPerSector);
    if (sector == kEndOfChain) Raise(kBrokenFile);
    const Bytes bytes{SectorData(sector) + (entry % kEntriesPerSector) * kEntrySize, kEntrySize};
    ByteReader reader(bytes, std::endian::little);
    DirectoryRecord record;
    record.name = ReduceUnits(reader.Take(64));
    // The two bytes after the name are passed over, since ReduceUnits finds the name's end from
    // its units.
    reader.Skip(2);
    record.type = reader.U8();
    reader.Skip(1);
    record.left = reader.U32();
    record.right = reader.U32();
    record.child = reader.U32();
    record.clsid = ReadClassId(reader);
    record.stateBits = reader.U32();
    record.created = reader.U64();
    record.modified = reader.U64();
    record.startSector = reader.U32();
    record.size = reader.U32();
    return record;
}

// Walks the tree with its own stack, so a deep tree does not use up the call stack. It stays among
// siblings and never goes down into `child`. Names must match byte for byte in their reduced form,
// and `out` is untouched when none does.
bool TMS_OLEHeader::FindName(uint32_t start, std::string_view name, DirectoryRecord* out) {
    // A tree cannot have more entries than the directory; more visits mean that its links loop.
    const uint64_t limit = uint64_t{MaxChain(false)} * kEntriesPerSector;
    std::vector<uint32_t> pending{start};
    for (uint64_t visits = 0; !pending.empty();) {
        const uint32_t entry = pending.back();
        pending.pop_back();
        if (entry == kNoEntry) continue;
        if (++visits > limit) Raise(kBrokenFile);
        DirectoryRecord record = ReadEntry(entry);
        if (record.name == name) {
            *out = std::move(record);
            return true;
        }
        pending.push_back(record.right);
        pending.push_back(record.left);
    }
    return false;
}

TMS_OLEStream::TMS_OLEStream(std::shared_ptr<TMS_OLEHeader> header, const DirectoryRecord& record,
                             bool isMini)
    : header_(std::move(header)), size_(record.size), isMini_(isMini), chain_(record.startSector, isMini) {}

// The target must be below size_, so every seek in an empty stream fails, even to 0.
Result TMS_OLEStream::Seek(int64_t offset, int origin) {
    int64_t position = 0;
    switch (origin) {
        case 0: position = offset; break;
        case 1: position = int64_t{position_} + offset; break;
        default: return kStorageFailed;
    }
    if (position < 0 || position >= size_) return kStorageFailed;
    position_ = static_cast<uint32_t>(position);
    return kOk;
}

// From position 100 with mini sectors of 64 bytes, a read of 60 takes 28 bytes from byte 36 of
// sector 1, then 32 from sector 2. position_ moves only once all is copied; a failure part way
// leaves it, though `buffer` may already hold some bytes.
Result TMS_OLEStream::Read(MutableBytes buffer) {
    if (uint64_t{position_} + buffer.size() > size_) return kStorageFailed;
    return Catching([&] {
        const uint32_t sectorSize = isMini_ ? header_->miniSectorSize() : kSectorSize;
        uint64_t position = position_;
        while (!buffer.empty()) {
            const uint32_t sector = chain_.At(*header_, position / sectorSize);
            if (sector == kEndOfChain) return kStorageFailed;
            const uint8_t* data = isMini_ ? header_->MiniSectorData(sector) : header_->SectorData(sector);
            const uint32_t within = position % sectorSize;
            const size_t count = std::min<size_t>(sectorSize - within, buffer.size());
            std::copy_n(data + within, count, buffer.begin());
            buffer = buffer.subspan(count);
            position += count;
        }
        position_ = static_cast<uint32_t>(position);
        return kOk;
    });
}

Result TMS_OLEStorage::OpenStream(std::string_view name, std::unique_ptr<TMS_OLEStream>* out) {
    if (!out) return kNullOut;
    return Catching([&] {
        DirectoryRecord record;
        if (!header_->FindName(record_.child, name, &record)) return kNoSuchEntry;
        if (record.type != 2) return kNotAStream;
        // The size alone decides where the data lies: with a cutoff of 4096, 4095 bytes are in the
        // mini stream and 4096 in ordinary sectors. The record's start sector is numbered
        // accordingly.
        const bool isMini = record.size < header_->miniStreamCutoff();
        // No stream is longer than the sectors that could hold it.
        const uint64_t sectorSize = isMini ? header_->miniSectorSize() : kSectorSize;
        if (record.size > uint64_t{header_->MaxChain(isMini)} * sectorSize) return kBrokenFile;
        *out = std::make_unique<TMS_OLEStream>(header_, record, isMini);
        return kOk;
    });
}

// A name that is not found gives kStorageFailed here, not the kNoSuchEntry of OpenStream.
Result TMS_OLEStorage::OpenStorage(std::string_view name, std::unique_ptr<TMS_OLEStorage>* out) {
    return Catching([&] {
        DirectoryRecord record;
        if (!header_->FindName(record_.child, name, &record)) return kStorageFailed;
        *out = std::make_unique<TMS_OLEStorage>(header_, std::move(record));
        return kOk;
    });
}

// This layer reduces every failure to false, and `out` is set only on success.
bool TFPX_OLEStorage::OpenStream(std::string_view name, std::unique_ptr<TFPX_OLEStream>* out) {
    std::unique_ptr<TMS_OLEStream> stream;
    if (!storage_ || storage_->OpenStream(name, &stream) != kOk) return false;
    *out = std::make_unique<TFPX_OLEStream>(std::move(stream));
    return true;
}

bool TFPX_OLEStorage::OpenStorage(std::string_view name, std::unique_ptr<TFPX_OLEStorage>* out) {
    std::unique_ptr<TMS_OLEStorage> storage;
    if (!storage_ || storage_->OpenStorage(name, &storage) != kOk) return false;
    *out = std::make_unique<TFPX_OLEStorage>(std::move(storage));
    return true;
}

bool TFPX_OLEStorage::OpenPropertySet(std::string_view name, std::unique_ptr<TFPX_OLEPropertySet>* out) {
    std::unique_ptr<TMS_OLEStream> stream;
    if (!storage_ || storage_->OpenStream(name, &stream) != kOk) return false;
    *out = std::make_unique<TFPX_OLEPropertySet>(std::move(stream));
    return true;
}

bool TFPX_OLEStorage::GetInfo(ClassId* clsid) const {
    if (!storage_) return false;
    *clsid = storage_->record().clsid;
    return true;
}

// `out` is emptied first, so a failed opening leaves no earlier storage in it. A null spooler is
// raised by the constructor and comes back as a result like the other errors.
Result FPXOpenCompoundFile(std::unique_ptr<TBasicSpooler> spooler, std::unique_ptr<TFPX_OLEStorage>* out) {
    out->reset();
    return Catching([&] {
        auto header = std::make_shared<TMS_OLEHeader>(std::move(spooler));
        DirectoryRecord root = header->ReadEntry(0);
        *out = std::make_unique<TFPX_OLEStorage>(std::make_unique<TMS_OLEStorage>(header, std::move(root)));
        return kOk;
    });
}

}  // namespace zv::flashpix
