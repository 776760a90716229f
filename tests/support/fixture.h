// The fixture of every test that goes through the host.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/host/exporter.h"
#include "frame/host/imaging.h"
#include "frame/host/importer.h"
#include "frame/host/user_data.h"
#include "frame/owners.h"
#include "host/client.h"
#include "host/test_controls.h"

#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), ::zv::kOk)
#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), ::zv::kOk)

namespace zv {

void PrintTo(Result result, std::ostream* out);
void PrintTo(const HostRect& rect, std::ostream* out);

}  // namespace zv

namespace zv::test {

using Data = std::vector<uint8_t>;

// Loads the library, once.
void LoadLibrary();

// What the host has lent out; equal before and after work that leaks nothing.
struct LiveSnapshot {
    size_t blocks = HostLiveCounts().blocks;
    size_t instances = HostLiveCounts().instances;
    size_t resourceFiles = HostLiveCounts().resourceFiles;
    size_t movieServiceUsers = HostLiveCounts().movieServiceUsers;

    bool operator==(const LiveSnapshot&) const = default;
};
void PrintTo(const LiveSnapshot& live, std::ostream* out);

void ResetTestControls();

// Fails a test that leaks anything of the host's, and puts the test controls back.
class HostTest : public testing::Test {
protected:
    HostTest() { LoadLibrary(); }
    ~HostTest() override;

    // A path in a folder of the test's own, which is removed afterwards.
    std::string TempPath(const std::string& name);

private:
    LiveSnapshot before_;
    std::filesystem::path folder_;
};

// For set-up that cannot go wrong: throws, and so fails the test, unless the result is kOk.
void Must(Result result);

OwnedInstance Open(FourCC type, FourCC subtype);
OwnedHandle HandleOf(Bytes bytes);
OwnedDesc NewDesc(const ImageDesc& fields);
Data DataOf(Bytes bytes);
Data DataOf(Handle handle);
Data ReadFile(const std::string& path);
void WriteFile(const std::string& path, Bytes bytes);

// What a SettingsText selector gives.
template <class SettingsTextSelector>
std::string SettingsTextOf(ComponentInstance instance, SettingsTextSelector selector) {
    OwnedHandle text;
    Must(Call(instance, selector, text.Out()));
    return std::string(TextOf(ContentsOf(text)));
}

// The first text item of that type in the list; "(none)" where there is none.
std::string TextItem(UserData list, FourCC type);

// What the user does in the next dialog.
void Click(int16_t item);
void Choose(int16_t item, int32_t value);
void Type(int16_t item, std::string_view text);

// The header of an ICC profile for that colour space, filled up to `size` with bytes that differ.
Data MakeProfile(size_t size, FourCC colorSpace = "RGB "_cc);

}  // namespace zv::test
