/*
 * Checks the byte helpers against plain memory: a bounded reader, a source that loads through a
 * window, a sink that unloads through a procedure, and PackBits in both directions. For the
 * window, ReaderOf serves an array as if it were a file, and the window's hook then supplies bytes
 * to the source or straight to the test. Much of the checking happens at the ends of data and
 * buffers, where the helpers must yield zeros or an error.
 */
#include <random>

#include "frame/bytes/data_source.h"
#include "frame/bytes/load_window.h"
#include "frame/bytes/output_sink.h"
#include "frame/bytes/packbits.h"
#include "frame/bytes/reader.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

using ByteHelpers = HostTest;

// Captures data by reference, so the array must outlive the window that calls the lambda. The
// subspan requires offset plus buffer size to stay within data, so the window must not ask for
// bytes past the end.
LoadWindow::Reader ReaderOf(const Data& data) {
    return [&data](uint32_t offset, MutableBytes buffer) {
        std::ranges::copy(Bytes(data).subspan(offset, buffer.size()), buffer.begin());
        return kOk;
    };
}

TEST_F(ByteHelpers, TheReaderYieldsZerosPastTheEndAndRemembersIt) {
    const Data data{1, 2, 3};
    ByteReader reader(data, std::endian::little);
    EXPECT_EQ(reader.U16(), 0x0201);
    EXPECT_OK(reader.Status());
    // One byte is left, so the read gives 0 rather than 3. The error then survives the seek back
    // to 0, which lets a caller check Status once after many reads.
    EXPECT_EQ(reader.U16(), 0);
    reader.SeekTo(0);
    EXPECT_EQ(reader.Status(), kBadImageData);
}

TEST_F(ByteHelpers, ASourceOverTheLoadingProcedureReadsLikeMemory) {
    const Data data = RandomBytes(200000);
    LoadWindow window;
    ASSERT_OK(window.Open(data.size(), ReaderOf(data)));
    const OwnedDesc desc = NewDesc({.dataSize = static_cast<int32_t>(data.size())});
    const BandDecodeParams params{
        .imageDesc = desc, .dataPtr = window.Beginning().data(), .dataLoadHook = window.Hook()};

    // Default-seeded, so a failure repeats with the same sequence of seeks and sizes.
    std::minstd_rand random;
    for (int band = 0; band < 20; ++band) {
        DataSource source(params);
        for (int step = 0; step < 20; ++step) {
            if (random() % 2) {
                // The modulus is size + 1 because the end itself is a valid position to seek to.
                ASSERT_OK(source.SeekTo(random() % (data.size() + 1)));
            }
            const size_t position = source.Position();
            const size_t count = random() % (step % 3 == 0 ? 70000 : 50);
            Bytes bytes;
            // A request past the end is an error, yet whatever bytes it did hand out must still
            // match, hence the comparison over bytes.size() and not count.
            ASSERT_EQ(source.Take(count, &bytes), count > data.size() - position ? kBadImageData : kOk);
            ASSERT_TRUE(std::ranges::equal(bytes, Bytes(data).subspan(position, bytes.size())));
        }
        // The next source starts from the same params, whose dataPtr is the window's beginning, so
        // this one goes back there first.
        ASSERT_OK(source.SeekTo(0));
    }
}

TEST_F(ByteHelpers, TheWindowGrantsOnlyWhatItHoldsAndZerosPastTheEnd) {
    const Data data(40000, 7);
    LoadWindow window;
    ASSERT_OK(window.Open(data.size(), ReaderOf(data)));
    const uint8_t* pointer = window.Beginning().data() + 30000;
    EXPECT_EQ(window.Hook()(&pointer, kMaxLoadBytes + 1), kDataProcFailed);
    ASSERT_OK(window.Hook()(&pointer, kMaxLoadBytes));
    EXPECT_EQ(std::count(pointer, pointer + 10000, 7), 10000);
    EXPECT_EQ(std::count(pointer + 10000, pointer + kMaxLoadBytes, 0), kMaxLoadBytes - 10000);
    // With a null pointer the number is a relative move: from 30000, -30001 would land at -1,
    // before the data.
    EXPECT_EQ(window.Hook()(nullptr, -30001), kDataProcFailed);
}

TEST_F(ByteHelpers, TheSinkStaysInItsBufferAndPatchesWhatItHasUnloaded) {
    std::array<uint8_t, 4> buffer{};
    EXPECT_EQ(OutputSink(buffer).Write(BytesOf("12345")), kCodecFailed);

    struct Output {
        std::string text = std::string(10, '.');
        int position = 0;
    } output;
    const auto unload = [](const uint8_t* bytes, int32_t count, void* refCon) {
        auto& to = *static_cast<Output*>(refCon);
        // Null bytes mean a move without writing, and count may then be negative; this is how a
        // patch gets back to earlier output.
        if (bytes) std::copy_n(bytes, count, &to.text[to.position]);
        to.position += count;
        return kOk;
    };
    OutputSink sink(buffer, {unload, &output});
    ASSERT_OK(sink.Write(BytesOf("abcdefghi")));
    // Nine bytes have gone through a buffer of four, so offsets 1 and 2 are already unloaded. The
    // "j" must still land at 9 afterwards, so the patch has to restore the position.
    ASSERT_OK(sink.Patch(1, BytesOf("XY")));
    ASSERT_OK(sink.Write(BytesOf("j")));
    ASSERT_OK(sink.Flush());
    EXPECT_EQ(output.text, "aXYdefghij");
}

TEST_F(ByteHelpers, PackBitsMatchesTheStandardsExampleAndRoundTrips) {
    const Data example{0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00,
                       0x2A, 0x22, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    Data buffer(PackBitsBound(1000));
    // A header n below 128 copies n + 1 bytes and one above 128 repeats the next byte 257 - n
    // times: 0xFE gives three 0xAA, 0x02 three literals, 0xF7 ten 0xAA.
    EXPECT_EQ(DataOf(PackBits(example, buffer)), Data({0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA, 0x03,
                                                       0x80, 0x00, 0x2A, 0x22, 0xF7, 0xAA}));

    // Mask 0 gives one run far longer than a packet can hold, 1 gives many short runs, and 255
    // leaves the noise.
    for (const uint8_t mask : {0, 1, 255}) {
        Data row = RandomBytes(1000);
        for (uint8_t& byte : row) byte &= mask;
        Bytes packed = PackBits(row, buffer);
        Data back(row.size());
        ASSERT_OK(UnpackBits(packed, back, PackBitsHeader128::kNoOperation));
        EXPECT_EQ(back, row);
        EXPECT_TRUE(packed.empty());
    }
}

TEST_F(ByteHelpers, UnpackBitsRefusesPacketsThatPassTheDataOrTheRow) {
    const auto unpack = [](const Data& data, size_t size, PackBitsHeader128 header) {
        Bytes packed = data;
        Data row(size);
        return UnpackBits(packed, row, header);
    };
    // Header 2 promises three literals but two follow; below, 0xFD repeats four times into a row
    // of three.
    EXPECT_EQ(unpack({2, 1, 2}, 3, PackBitsHeader128::kNoOperation), kBadImageData);
    EXPECT_EQ(unpack({0xFD, 1}, 3, PackBitsHeader128::kNoOperation), kBadImageData);
    EXPECT_OK(unpack({0x80, 0, 1}, 1, PackBitsHeader128::kNoOperation));
    // Read as a repeat, 0x80 stands for 257 - 128 = 129 bytes, which exactly fills the row.
    EXPECT_OK(unpack({0x80, 1}, 129, PackBitsHeader128::kRepeats129));
}

}  // namespace
}  // namespace zv::test
