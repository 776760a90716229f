// Ways for tests to watch the host and to make it awkward. They act on the whole process.
#pragma once

#include <atomic>

#include "frame/host/movies.h"

namespace zv {

// Makes one future operation fail.
class FailureCountdown {
public:
    // The n-th operation from now, counting from 1; 0 calls it off.
    void Arm(uint64_t n) { remaining_ = n; }
    bool IsArmed() const { return remaining_ != 0; }

    // Counts an operation, and answers whether it is the one.
    bool Strikes() {
        uint64_t left = remaining_.load(std::memory_order_relaxed);
        while (left != 0 && !remaining_.compare_exchange_weak(left, left - 1)) {
        }
        return left == 1;
    }

private:
    std::atomic<uint64_t> remaining_ = 0;
};

inline constexpr size_t kUnlimitedMemory = SIZE_MAX / 2;

struct TestControls {
    FailureCountdown failedAllocation;
    FailureCountdown failedRead;                             // of a data handler
    FailureCountdown failedWrite;                            // likewise; closing the write side counts as one
    std::atomic<size_t> memoryLimit = kUnlimitedMemory;      // on the bytes of all live blocks together
    std::atomic<size_t> sharedHeapLimit = kUnlimitedMemory;  // on those of the shared heap alone

    std::atomic<bool> smallestBands = false;      // decompress in the smallest bands that the codec allows
    std::atomic<bool> forcesDataLoading = false;  // hand data to decompressors through the loading procedure
    std::atomic<bool> hidesFonts = false;         // find no face to set text in
};

TestControls& HostTestControls();

struct LiveCounts {
    // Handles, fixed blocks, and the records behind regions, dialogs and so on.
    std::atomic<size_t> blocks = 0;
    std::atomic<size_t> bytes = 0;
    std::atomic<size_t> peakBytes = 0;  // the most that `bytes` has been since a test last set this
    std::atomic<size_t> sharedHeapBytes = 0;
    std::atomic<size_t> instances = 0;
    std::atomic<size_t> resourceFiles = 0;
    std::atomic<size_t> movieServiceUsers = 0;
};

LiveCounts& HostLiveCounts();

// Empties every block that is purgeable and not locked.
void HostMemPurgeAll();

// What a movie holds, to look inside one that a component made. Tracks and descriptions count from 1; a
// track past the last is null.
uint32_t HostMovieTrackCount(Movie movie);
Track HostMovieIndTrack(Movie movie, uint32_t index);
uint32_t HostMediaSampleCount(Media media);
uint32_t HostMediaDescriptionCount(Media media);
Result HostMediaGetDescription(Media media, uint32_t index, Handle out);
// The data reference given when the medium was made, and its type; null for memory.
Result HostMediaGetDataRef(Media media, Handle* out, FourCC* type);

}  // namespace zv
