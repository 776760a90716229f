/*
 * Tests the decoder of "pcd " images by drawing them through the host and comparing the pixels
 * with fixed values or with another decode. Data comes as packs, which hold several resolutions
 * behind a mark, or as raw rows. PackDesc or RawDesc describes it, Draw decodes it into an
 * offscreen, and the checks read that back as an Image or as rows. The decoder's tables are shared
 * and stay live between tests, so they are built before the first one, and a test that purges them
 * builds them again. Memory limits are global controls of the host and must be lifted before a
 * normal decode.
 */
#include "frame/bytes/endian.h"
#include "frame/pixel_rows.h"
#include "tests/support/images.h"
#include "tests/support/pack_builder.h"

namespace zv::test {
namespace {

constexpr FourCC kPhotoCD = "pcd "_cc;

// Each step doubles both sides: resolution 1 is 192 by 128, 3 is 768 by 512 and 5 is 3072 by 2048.
// The width fits int16_t up to resolution 8, which gives 24576.
OwnedDesc PackDesc(int resolution, size_t dataSize) {
    return NewDesc({.codecType = kPhotoCD,
                    .width = static_cast<int16_t>(96 << resolution),
                    .height = static_cast<int16_t>(64 << resolution),
                    .dataSize = static_cast<int32_t>(dataSize),
                    .depth = 24});
}

// The size is stored as given, even if it is wrong for the image. Tests pass 0 to leave it
// unstated.
OwnedDesc RawDesc(int width, int height, int32_t dataSize) {
    return NewDesc({.codecType = kPhotoCD,
                    .width = static_cast<int16_t>(width),
                    .height = static_cast<int16_t>(height),
                    .dataSize = dataSize,
                    .depth = 24});
}

HostMatrix Scaling(double scale) {
    HostMatrix matrix;
    HostMatrixScale(&matrix, HostFixFromDouble(scale), HostFixFromDouble(scale));
    return matrix;
}

// Decodes through the host into an offscreen of that format and of the scaled size.
Result Draw(ImageDescHandle desc, Bytes data, OwnedOffscreen* out, double scale = 1, PixelFormat format = 32,
            ComponentInstance codec = kNoInstance) {
    const HostMatrix matrix = Scaling(scale);
    HostRect bounds = desc->Bounds();
    // The offscreen gets the transformed bounds, so an image 1536 wide at 0.5 is drawn into 768
    // columns and the checks see the scaled size.
    HostMatrixTransformRect(matrix, &bounds);
    TRY(HostImgNewOffscreen(out->Out(), format, bounds));
    return HostImgDecompressEx(
        {.desc = desc, .data = data, .destination = &(*out)->pixMap, .matrix = &matrix, .codec = codec});
}

Result DrawImage(ImageDescHandle desc, Bytes data, Image* out, double scale = 1) {
    OwnedOffscreen offscreen;
    // On failure this returns before the assignment, so the caller's image keeps what it held.
    TRY(Draw(desc, data, &offscreen, scale));
    *out = ImageOf(offscreen->pixMap);
    return kOk;
}

// Checks the rows from firstRow up to but not including endRow, where a negative endRow stands for
// the image's height. A span without rows counts as filled.
bool IsFilledWith(const Image& image, uint32_t pixel, int firstRow = 0, int endRow = -1) {
    const size_t end = size_t(endRow < 0 ? image.height : endRow) * image.width;
    return std::all_of(image.pixels.begin() + size_t(firstRow) * image.width, image.pixels.begin() + end,
                       [&](uint32_t p) { return p == pixel; });
}

// The shared tables outlive the instances, so they are built once before the tests count what is live.
void BuildSharedTables() {
    const OwnedInstance codec = Open(kDecompressorType, kPhotoCD);
    CodecCapsRecord caps;
    const OwnedDesc desc = RawDesc(192, 128, 0);
    // Only the preparation is called and no image data is given, so a target of one pixel is
    // enough.
    const OwnedOffscreen target = NewOffscreen(32, 1, 1);
    BandDecodeParams params{.imageDesc = desc, .capabilities = &caps, .dstPixMap = target->pixMap};
    Must(Call(codec, codec::PrepareDecompress, &params));
}

class SharedTablesEnvironment : public testing::Environment {
    void SetUp() override {
        // The library has to be loaded first, since building the tables opens the codec.
        LoadLibrary();
        BuildSharedTables();
    }
};
// Set during static initialization, so the environment is registered before the tests run.
// GoogleTest takes ownership of it, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new SharedTablesEnvironment);

// Built on the first call and then shared by the tests, so a test that wants to change bytes has
// to copy the data first. One colour throughout makes the expected pixels computable by hand, but
// it cannot show a row or column in the wrong place; NoisePack is for that.
const Pack& FlatPack() {
    // Y 128 with neutral chroma; 4Base and 16Base luma residuals of 12, chroma residuals of 0.
    static const Pack pack = BuildPack({
        .sample = [](Plane plane, int, int,
                     int) { return plane == Plane::kY    ? 128
                                   : plane == Plane::kC1 ? 156
                                                         : 137; },
        .code = [](Run run, int, int) { return run == Run::k4Base || run == Run::k16BaseLuma ? 1 : 0; },
    });
    return pack;
}

const Pack& NoisePack() {
    static const Pack pack = BuildPack({
        .sample = [](Plane plane, int width, int x, int y) -> uint8_t {
            // The unsigned products wrap, which is well defined, so the same pack comes out on
            // every run. The width and the plane are mixed in so that resolutions and planes
            // differ from one another.
            const uint32_t hash =
                (x * 73856093u) ^ (y * 19349663u) ^ (width * 83492791u) ^ (int(plane) * 2654435761u);
            // Both ranges fit a byte: luma runs from 40 to at most 40 + 159 + 15 = 214, chroma
            // from 120 to 183. The luma ramp changes slowly with a little noise on top, while the
            // chroma is all noise.
            return plane == Plane::kY ? 40 + (x + y) % 160 + hash % 16 : 120 + hash % 64;
        },
        .code = [](Run run, int x,
                   int row) { return int((x * 2246822519u + row * 3266489917u + int(run)) >> 29) % 4; },
    });
    return pack;
}

class PhotoCD : public HostTest {};

TEST_F(PhotoCD, ConvertsPhotoYCCToEachDepth) {
    struct Case {
        uint8_t y, c1, c2;
        uint32_t argb;
        uint8_t grey;
    };
    // Greys run backwards, with 0 for the brightest, so 173 becomes 82. The last two cases share
    // the green 194 but have the greys 0 and 255, so a grey taken from the green would fail.
    for (const Case& c :
         {Case{128, 156, 137, Pixel(173, 174, 173), 255 - 173}, Case{255, 255, 255, Pixel(255, 194, 255), 0},
          Case{0, 0, 0, Pixel(0, 194, 0), 255}}) {
        // Cast because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.y));
        const Data raw = RawRows(192, 128, c.y, c.c1, c.c2);
        // Raw data by its size, and a 192x128 image of unstated size without the pack's mark.
        for (const int32_t size : {int32_t(raw.size()), 0}) {
            Image image;
            ASSERT_OK(DrawImage(RawDesc(192, 128, size), raw, &image));
            EXPECT_TRUE(IsFilledWith(image, c.argb));
        }
        OwnedOffscreen grey;
        ASSERT_OK(Draw(RawDesc(192, 128, 0), raw, &grey, 1, 40));
        EXPECT_EQ(RowsOf(grey->pixMap)[5][7], c.grey);
    }

    // 16 bits: each channel takes the carry of the pixel before; 173 is 21 in five bits, 176 is 22.
    OwnedOffscreen pixels;
    ASSERT_OK(Draw(RawDesc(192, 128, 0), RawRows(192, 128, 128, 156, 137), &pixels, 1, 16));
    const std::array<int, 8> red{21, 21, 21, 22, 21, 21, 21, 21}, green{21, 22, 21, 21, 21, 22, 21, 21};
    // Red and blue are both 173 and share one list. At x = 1 the pixel is 21 << 10 | 22 << 5 | 21,
    // or 22229, read as big endian whatever the machine's own order.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(LoadBig<uint16_t>(RowsOf(pixels->pixMap)[3] + 2 * x), red[x] << 10 | green[x] << 5 | red[x])
            << x;
    }
}

TEST_F(PhotoCD, EnlargesFinishedPixelsByHalving) {
    const Data raw = RawRows(192, 128, 128, 156, 137);
    // Averaging by halving each value first loses the low bit of odd ones: 173 gives 86 + 86 =
    // 172, while 174 gives 87 + 87 and stays.
    const uint32_t colour = Pixel(173, 174, 173), halved = Pixel(172, 174, 172);
    for (const int factor : {2, 4}) {
        Image image;
        ASSERT_OK(DrawImage(RawDesc(192, 128, 0), raw, &image, factor));
        ASSERT_EQ(image.width, 192 * factor);
        // Covers the pixels made from the first two source pixels. The last of each group is the
        // source pixel itself and those before it are averages: at factor 4, x = 3 and 7 keep 173
        // and the other six have 172.
        for (int x = 0; x < 2 * factor; ++x) {
            EXPECT_EQ(image.At(x, 100), x % factor == factor - 1 ? colour : halved) << factor << " " << x;
        }
    }
}

TEST_F(PhotoCD, DecodesEveryResolutionOfAPack) {
    const Pack& pack = FlatPack();
    const uint32_t base = Pixel(173, 174, 173);
    // These three resolutions carry no residuals, so they show the plain samples.
    for (int resolution = 1; resolution <= 3; ++resolution) {
        Image image;
        ASSERT_OK(DrawImage(PackDesc(resolution, pack.data.size()), pack.data, &image));
        EXPECT_TRUE(IsFilledWith(image, base)) << resolution;
    }
    Image image;
    ASSERT_OK(DrawImage(PackDesc(4, pack.data.size()), pack.data, &image));
    EXPECT_TRUE(IsFilledWith(image, Pixel(190, 190, 190)));  // Y 128 + 12

    // Y 128 + 12 + 12; the last row takes half of a row below the image, which has no 4Base residual.
    ASSERT_OK(DrawImage(PackDesc(5, pack.data.size()), pack.data, &image));
    // The upper rows have Y 152. In row 2047 the 4Base value 140 is averaged with a plain 128 to
    // 134, and the residual 12 makes it 146, hence the darker 198. The end row is exclusive, so
    // the two checks meet without overlapping.
    EXPECT_TRUE(IsFilledWith(image, Pixel(206, 206, 206), 0, 2047));
    EXPECT_TRUE(IsFilledWith(image, Pixel(198, 198, 198), 2047));

    // The reductions decode the next lower resolutions.
    ASSERT_OK(DrawImage(PackDesc(4, pack.data.size()), pack.data, &image, 0.5));
    EXPECT_EQ(image.width, 768);
    // The colour tells which resolution was decoded: shrinking a decoded 4Base image would leave
    // its 190 rather than 173.
    EXPECT_TRUE(IsFilledWith(image, base));
    ASSERT_OK(DrawImage(PackDesc(5, pack.data.size()), pack.data, &image, 0.25));
    EXPECT_EQ(image.width, 768);
    EXPECT_TRUE(IsFilledWith(image, base));
}

TEST_F(PhotoCD, EveryDeliveryGivesTheSamePixels) {
    const Pack& pack = NoisePack();
    struct Case {
        int resolution;
        double scale;
    };
    for (const Case& c : {Case{2, 2}, Case{3, 0.5}, Case{4, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.resolution);
        const OwnedDesc desc = PackDesc(c.resolution, pack.data.size());
        // Decoded once outside the deliveries as the reference. The noise matters here, because a
        // band put in the wrong row would go unnoticed in an image of one colour.
        Image wanted;
        ASSERT_OK(DrawImage(desc, pack.data, &wanted, c.scale));
        ForEachDelivery([&] {
            Image image;
            ASSERT_OK(DrawImage(desc, pack.data, &image, c.scale));
            EXPECT_EQ(image, wanted);
        });
    }
}

// A part of the image is drawn through a clip, with which the decoder starts its residual runs mid-image.
TEST_F(PhotoCD, DecodesOnlyThePartThatIsShown) {
    const Pack& pack = NoisePack();
    // Lies inside 768 by 512, the smallest image used here, and so inside the larger ones too. Its
    // mostly odd edges fall between chroma samples and off the start of a row.
    const HostRect part = HostRect::Of(101, 37, 300, 501);
    for (int resolution : {3, 4, 5}) {
        SCOPED_TRACE(resolution);
        const OwnedDesc desc = PackDesc(resolution, pack.data.size());
        Image whole;
        ASSERT_OK(DrawImage(desc, pack.data, &whole));
        ForEachDelivery([&] {
            const OwnedOffscreen offscreen = NewOffscreen(32, desc->width, desc->height);
            ASSERT_OK(HostImgDecompressEx(
                {.desc = desc, .data = pack.data, .destination = &offscreen->pixMap, .sourceRect = &part}));
            // No matrix is given, so the part must land at its own coordinates and can be compared
            // with the whole image point by point. Pixels outside the part are not checked.
            const Image image = ImageOf(offscreen->pixMap);
            for (int y = part.top; y < part.bottom; ++y) {
                for (int x = part.left; x < part.right; ++x)
                    ASSERT_EQ(image.At(x, y), whole.At(x, y)) << x << "," << y;
            }
        });
    }
}

TEST_F(PhotoCD, RefusesDamagedPacks) {
    const Pack& pack = FlatPack();
    struct Case {
        const char* what;
        int resolution;
        std::function<void(Data&)> damage;
    };
    // Each damage is paired with a resolution whose decode reads the damaged bytes. The sector
    // number 0xFFFF puts the 16Base section at 65535 x 2048 bytes, far past the end. In a code
    // table one byte comes before entries of four, so 1 + 4 * 3 is the first byte of entry 3,
    // where 16 stands for a length of 17 bits. The row of 40 + 3072 bits is 389 bytes long, so the
    // byte at 389 is the first of the next sync.
    const Case cases[] = {
        {"cut short in the 4Base rows", 4, [&](Data& d) { d.resize(pack.section4Base + 200'000); }},
        {"cut short before the 16Base rows", 5, [&](Data& d) { d.resize(pack.section16Base + 30'000); }},
        {"a 16Base section past the end", 5,
         [](Data& d) { Store(&d[0x1603], uint16_t{0xFFFF}, std::endian::big); }},
        {"a 16Base row table past the end", 5, [&](Data& d) { d[pack.section16Base + 20480] = 0xFF; }},
        {"a code longer than 16 bits", 4, [&](Data& d) { d[pack.huffman4Base + 1 + 4 * 3] = 16; }},
        // 01 takes no index that 0 has not taken first, so 10 is no code at all.
        {"a residual that no code fits", 4, [&](Data& d) { d[pack.huffman4Base + 1 + 4 * 1 + 1] = 0x40; }},
        // Each 4Base row of residuals 12 takes 40 + 2 x 1536 bits, and the next sync must follow at once.
        {"a sync out of place", 4, [&](Data& d) { d[pack.section4Base + 10240 + 389] = 0x7F; }},
        {"no mark", 3, [](Data& d) { d[0x800] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, since the pack is shared and the damages must not add up.
        Data damaged = pack.data;
        c.damage(damaged);
        ForEachDelivery([&] {
            // The description states the damaged length, so a shortened pack is not refused merely
            // for a size that disagrees with its data.
            Image image;
            EXPECT_EQ(DrawImage(PackDesc(c.resolution, damaged.size()), damaged, &image), kBadImageData);
        });
    }
}

TEST_F(PhotoCD, AnswersCompressedImageSize) {
    const OwnedInstance codec = Open(kDecompressorType, kPhotoCD);
    Data pack = FlatPack().data;
    // Puts the start of the 16Base section at sector 1000. A 4Base image needs the pack only up to
    // there, hence the 1000 x 2048 = 2048000 bytes expected below.
    Store(&pack[0x1603], uint16_t{1000}, std::endian::big);
    const Data raw = RawRows(192, 128, 0, 0, 0);
    struct Case {
        OwnedDesc desc;
        const Data* data;
        Result result;
        uint32_t size;
    };
    // The 194560 bytes are 95 sectors of 2048, and the 36864 are 192 x 128 x 3 / 2, a full luma
    // plane with two quarter-size chroma planes. A width of 700 matches no resolution, and the raw
    // rows are too short for 768 by 512. Refused calls must report a size of 0.
    const Case cases[] = {
        {PackDesc(4, pack.size()), &pack, kOk, 2048000},
        {PackDesc(2, pack.size()), &pack, kOk, 194560},
        {PackDesc(5, pack.size()), &pack, kOk, uint32_t(FlatPack().data.size())},
        {RawDesc(192, 128, 0), &raw, kOk, 36864},
        {RawDesc(700, 512, int32_t(pack.size())), &pack, kBadParameter, 0},
        {PackDesc(3, raw.size() + 1), &raw, kBadImageData, 0},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        EXPECT_EQ(Call(codec, codec::CompressedImageSize, c.desc, c.data->data(), int32_t(c.data->size()),
                       nullptr, &size),
                  c.result);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(PhotoCD, PlansTheScaleAndTheDestination) {
    const OwnedInstance codec = Open(kDecompressorType, kPhotoCD);
    struct Case {
        int width;
        double scale;
        PixelFormat destination;
        bool scales;
        DepthCode wanted;
        int32_t dataSize = 1;
    };
    // The default data size of 1 cannot be that of raw rows. The first and last cases differ in
    // nothing but the size: 768 x 512 x 3 / 2 = 589824 marks raw data, and the decoder then no
    // longer offers to scale.
    const Case cases[] = {
        {768, 0.5, 32, true, 32},
        {192, 0.5, 32, false, 32},
        {768, 0.25, 32, true, 32},
        {768, 2, 32, true, 32},
        {1536, 2, 32, false, 32},
        {768, 3, 32, false, 32},
        {1536, 1, 16, false, 32},
        {768, 1, 16, false, 16},
        {768, 0.5, 40, true, 40},
        {768, 0.5, 32, false, 32, 768 * 512 * 3 / 2},  // raw data has nothing to reduce to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale << " to " << c.destination);
        const OwnedDesc desc = RawDesc(c.width, c.width * 2 / 3, c.dataSize);
        const OwnedOffscreen target = NewOffscreen(c.destination, 8, 8);
        const HostMatrix matrix = Scaling(c.scale);
        // Preparing fills this record through the pointer in params, and the checks below read the
        // answer from it.
        CodecCapsRecord caps;
        BandDecodeParams params{.imageDesc = desc,
                                .capabilities = &caps,
                                .dstPixMap = target->pixMap,
                                .matrix = &matrix,
                                .matrixKind = HostMatrixType(matrix)};
        ASSERT_OK(Call(codec, codec::PrepareDecompress, &params));
        EXPECT_EQ((caps.capsFlags & kCapsScales) != 0, c.scales);
        EXPECT_EQ(caps.wantedPixelSize, c.wanted);
    }
    // The other descriptions here have a depth of 24; this one must be refused.
    const OwnedDesc deep = NewDesc({.codecType = kPhotoCD, .width = 768, .height = 512, .depth = 16});
    CodecCapsRecord caps;
    BandDecodeParams params{.imageDesc = deep, .capabilities = &caps};
    EXPECT_EQ(Call(codec, codec::PrepareDecompress, &params), kUnsupportedDepth);
}

TEST_F(PhotoCD, InstancesShareTheTablesUntilTheLastIsGone) {
    const Data raw = RawRows(192, 128, 128, 156, 137);
    const OwnedDesc desc = RawDesc(192, 128, 0);
    // True only if the draw succeeds and the whole image has that colour. With kNoInstance the
    // draw does not depend on an instance that the test holds.
    const auto drawsWith = [&](ComponentInstance codec, uint32_t pixel) {
        OwnedOffscreen offscreen;
        return Draw(desc, raw, &offscreen, 1, 32, codec) == kOk &&
               IsFilledWith(ImageOf(offscreen->pixMap), pixel);
    };
    const uint32_t colour = Pixel(173, 174, 173);
    {
        const OwnedInstance first = Open(kDecompressorType, kPhotoCD);
        // An instance whose Open fails leaves the record to the one still open.
        OwnedInstance failed;
        HostTestControls().memoryLimit = HostLiveCounts().bytes + 4096;  // for the storage, not its buffers
        EXPECT_EQ(HostCompOpenDefaultErr(kDecompressorType, kPhotoCD, failed.Out()), kOutOfMemory);
        // The limit has to go before the next draw, which needs memory of its own.
        ResetTestControls();
        EXPECT_TRUE(drawsWith(first, colour));

        // So does Unregister.
        const OwnedInstance second = Open(kDecompressorType, kPhotoCD);
        EXPECT_OK(Call(first, generic::Unregister));
        EXPECT_TRUE(drawsWith(second, colour));
        CodecInfoRecord info;
        EXPECT_OK(Call(second, codec::CodecInfo, &info));
        EXPECT_EQ(info.name.View(), "Photo CD");
    }
    // The last instance freed the record; the next one makes it anew.
    EXPECT_TRUE(drawsWith(kNoInstance, colour));
    // Leaves the tables built, as the environment did before the first test.
    BuildSharedTables();

    // Emptied tables are rebuilt; without room for the green table, conversion multiplies, which rounds
    // this green down.
    HostMemPurgeAll();
    EXPECT_TRUE(drawsWith(kNoInstance, colour));
    HostMemPurgeAll();
    // Read after the purge, so that the tables just freed are not counted as live and the 5000
    // bytes are all the room there is.
    HostTestControls().sharedHeapLimit = HostLiveCounts().sharedHeapBytes + 5000;
    EXPECT_TRUE(drawsWith(kNoInstance, Pixel(173, 173, 173)));
    // Lifted before the rebuild, which would otherwise again find no room for the green table.
    ResetTestControls();
    HostMemPurgeAll();
    BuildSharedTables();
}

struct Resolution {
    const char* name;
    int resolution;
};
constexpr Resolution kResolutions[] = {
    {"Base16", 1}, {"Base4", 2}, {"Base", 3}, {"FourBase", 4}, {"SixteenBase", 5}};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Resolution. Failures then show the name instead of raw bytes.
void PrintTo(const Resolution& resolution, std::ostream* out) {
    *out << resolution.name;
}

class PhotoCDInLittleMemory : public HostTest, public testing::WithParamInterface<Resolution> {};

// Where the address sanitizer watches, each decode takes several times as long, and the steps are longer.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kMemoryStep = 100'000;
#else
// A smaller step tries more limits, and each one costs a full decode.
constexpr size_t kMemoryStep = 25'000;
#endif

// Through the loading procedure, with the memory beyond what is live limited: from the least with which an
// image decodes up to the most that its decode takes without a limit, every step gives the pixels of that
// decode, in one band or in the smallest. With less than the least it is refused for memory.
TEST_P(PhotoCDInLittleMemory, DecodesInAnyMemoryFromTheLeastItNeeds) {
    const Pack& pack = NoisePack();
    const OwnedDesc desc = PackDesc(GetParam().resolution, pack.data.size());
    HostTestControls().forcesDataLoading = true;
    Data drawn;
    // Answers the result, and the most memory that was taken at once.
    const auto decode = [&](size_t memory, bool smallestBands = false) {
        const OwnedOffscreen offscreen = NewOffscreen(32, desc->width, desc->height);
        // Counted after the offscreen is made, so that its memory is in neither the limit nor the
        // peak. The peak starts again from here, or an earlier decode's higher one would be
        // reported.
        const size_t live = HostLiveCounts().bytes;
        HostLiveCounts().peakBytes = live;
        // The unlimited value is passed on as it is, since adding to it would turn it into another
        // limit.
        HostTestControls().memoryLimit = memory == kUnlimitedMemory ? memory : live + memory;
        HostTestControls().smallestBands = smallestBands;
        const Result result =
            HostImgDecompressEx({.desc = desc, .data = pack.data, .destination = &offscreen->pixMap});
        HostTestControls().memoryLimit = kUnlimitedMemory;
        // A failed decode empties the rows, so those of an earlier one cannot pass for its result.
        drawn = result == kOk ? RowBytesOf(offscreen->pixMap) : Data();
        return std::pair(result, HostLiveCounts().peakBytes - live);
    };
    const auto [result, most] = decode(kUnlimitedMemory);
    ASSERT_OK(result);
    // Copied now, because the next decode overwrites the drawn rows.
    const Data wanted = drawn;

    // Halving the span between a memory that fails and one that decodes; the steps below check the first.
    size_t fails = 0, least = most;
    // Memory `least` decodes and `fails` is taken to fail, and each round keeps that while it
    // moves one of them to the middle. With 0 and 1000 the first try is 500, then 250 or 750. It
    // ends when the two are neighbours. If 0 did decode, the loop below would report it.
    while (least - fails > 1) {
        const size_t middle = fails + (least - fails) / 2;
        (decode(middle).first == kOk ? least : fails) = middle;
    }
    for (size_t memory = 0; memory < least; memory += kMemoryStep) {
        ASSERT_EQ(decode(memory).first, kOutOfMemory) << memory;
    }
    // The steps above may jump over the last value that fails, so it is tried by itself.
    ASSERT_EQ(decode(least - 1).first, kOutOfMemory);
    EXPECT_LT(least, most);
    // The clamp makes the last round run at exactly `most`, and the break ends it there; a
    // condition on memory would stay true for ever. Odd steps use the smallest bands, while the
    // round at `least` uses the same bands as the search that found it.
    for (size_t memory = least, step = 0;; memory = std::min(memory + kMemoryStep, most), ++step) {
        ASSERT_OK(decode(memory, step % 2 != 0).first) << memory;
        ASSERT_EQ(drawn, wanted) << memory;
        if (memory == most) break;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and each has to be
// unique.
INSTANTIATE_TEST_SUITE_P(Resolutions, PhotoCDInLittleMemory, testing::ValuesIn(kResolutions),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
