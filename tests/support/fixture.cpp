/*
 * Supports tests that go through the host by loading the library, making owned host objects,
 * posting dialog events and moving bytes to and from files. Set-up helpers hand their host results
 * to Must, which throws, so a broken set-up stops the test where it happens. The fixture compares
 * the host's live counts at its construction with those at its destruction, so whatever a test
 * borrows has to be given back before the base destructor runs.
 */
#include "tests/support/fixture.h"

#include <fstream>

#include "frame/bytes/endian.h"

namespace zv {

void PrintTo(Result result, std::ostream* out) {
    *out << static_cast<int32_t>(result);
}

void PrintTo(const HostRect& rect, std::ostream* out) {
    *out << "{top " << rect.top << ", left " << rect.left << ", bottom " << rect.bottom << ", right "
         << rect.right << "}";
}

}  // namespace zv

namespace zv::test {

void LoadLibrary() {
    // A static local is initialised once, even with several threads calling. If the lambda throws,
    // the static stays uninitialised and the next call tries the load again.
    [[maybe_unused]] static const bool isLoaded = [] {
        std::string problem;
        if (HostLoadLibrary(ZV_LIBRARY_PATH, &problem) != kOk) throw std::runtime_error(problem);
        return true;
    }();
}

void PrintTo(const LiveSnapshot& live, std::ostream* out) {
    *out << live.blocks << " blocks, " << live.instances << " instances, " << live.resourceFiles
         << " resource files, " << live.movieServiceUsers << " users of the movie services";
}

void ResetTestControls() {
    TestControls& controls = HostTestControls();
    controls.failedAllocation.Arm(0);
    controls.failedRead.Arm(0);
    controls.failedWrite.Arm(0);
    controls.memoryLimit = kUnlimitedMemory;
    controls.sharedHeapLimit = kUnlimitedMemory;
    controls.smallestBands = false;
    controls.forcesDataLoading = false;
    controls.hidesFonts = false;
}

HostTest::~HostTest() {
    ResetTestControls();
    // Members of a derived test class are already destroyed here, so host objects they owned no
    // longer count.
    EXPECT_EQ(LiveSnapshot(), before_) << "the test leaked";
    // The folder stays empty unless TempPath was called, and then there is nothing to remove.
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::string HostTest::TempPath(const std::string& name) {
    if (folder_.empty()) {
        std::string pattern = testing::TempDir() + "zvimage-test-XXXXXX";
        // mkdtemp replaces the X's in place, so afterwards the pattern holds the name of the
        // folder it made.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        folder_ = pattern;
    }
    return folder_ / name;
}

void Must(Result result) {
    if (result != kOk) throw std::runtime_error("set-up failed with " + testing::PrintToString(result));
}

OwnedInstance Open(FourCC type, FourCC subtype) {
    OwnedInstance instance;
    Must(HostCompOpenDefaultErr(type, subtype, instance.Out()));
    return instance;
}

OwnedHandle HandleOf(Bytes bytes) {
    OwnedHandle handle;
    Must(HostMemBlockFromBytes(bytes, handle.Out()));
    return handle;
}

OwnedDesc NewDesc(const ImageDesc& fields) {
    OwnedDesc desc;
    Must(HostImgDescNew(fields, desc.Out()));
    return desc;
}

Data DataOf(Bytes bytes) {
    return {bytes.begin(), bytes.end()};
}

Data DataOf(Handle handle) {
    return DataOf(ContentsOf(handle));
}

Data ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty data, not as an error.
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const std::string& path, Bytes bytes) {
    std::ofstream(path, std::ios::binary) << TextOf(bytes);
}

void Click(int16_t item) {
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = item});
}

void Choose(int16_t item, int32_t value) {
    HostDlgPostEvent({.kind = DialogEvent::Kind::kChoose, .item = item, .value = value});
}

void Type(int16_t item, std::string_view text) {
    HostDlgPostEvent({.kind = DialogEvent::Kind::kType, .item = item, .text = text});
}

Data MakeProfile(size_t size, FourCC colorSpace) {
    constexpr size_t kHeaderAndTagCount = 132;
    Data profile(size);
    // The i / 256 term shifts the pattern from one 256-byte page to the next: byte 132 is 156,
    // while byte 388 is 157.
    for (size_t i = kHeaderAndTagCount; i < size; ++i) profile[i] = i * 7 + i / 256;
    // The fields from here on reach byte 39 without a check, so the size must be at least 40.
    StoreBig<uint32_t>(&profile[0], size);
    profile[8] = 2;
    StoreBig(&profile[12], "mntr"_cc);
    StoreBig(&profile[16], colorSpace);
    StoreBig(&profile[20], "XYZ "_cc);
    StoreBig(&profile[36], "acsp"_cc);
    return profile;
}

std::string TextItem(UserData list, FourCC type) {
    OwnedHandle text;
    Must(HostMemNewBlock(0, text.Out()));
    // Any failure of the lookup gives "(none)", not just a missing item.
    if (HostUserDataGetText(list, text, type, 1) != kOk) return "(none)";
    return std::string(TextOf(ContentsOf(text)));
}

}  // namespace zv::test
