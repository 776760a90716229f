// Every component of the library, opened through the host by the name of its registration: its version, some
// selectors it answers and one it refuses, and the resources that it fetches from the library's resource
// file.
#include <vector>

#include "frame/host/resources.h"
#include "tests/support/fixture.h"

namespace zv::test {
namespace {

// What a lookup in the resource file needs: one type may occur under several ids, as the three
// menus of EatText do.
struct NamedResource {
    FourCC type;
    ResourceId id;
};

// One row of the table and the parameter of one test. A component that gains a selector, changes
// its version or renumbers a resource needs its row changed too.
struct Registration {
    const char* name;
    // Compared for equality, so a newer version fails as an older one does.
    uint32_t version;
    // Selectors that must be answered, though not a full list: others that the component answers
    // go unnoticed. Those from -1 to -4 are asked of each component by the test itself and are
    // left out here.
    std::vector<int16_t> answers;
    // One selector that must be refused, which shows that the component doesn't simply say yes to
    // whatever it is asked.
    int16_t refuses;
    // May be empty, as for ExportBase; the loop over it then checks nothing.
    std::vector<NamedResource> resources;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Registration`. Without it a failing row would be printed as raw bytes.
void PrintTo(const Registration& registration, std::ostream* out) {
    *out << registration.name;
}

// The resource types that the rows name, as four-character codes.
constexpr FourCC kCodecInfo = "cdci"_cc;
constexpr FourCC kDialog = "DLOG"_cc;
constexpr FourCC kItemList = "dito"_cc;
constexpr FourCC kMenu = "MENU"_cc;
constexpr FourCC kMIME = "mime"_cc;
constexpr FourCC kStrings = "STR#"_cc;

// clang-format off
const Registration kRegistrations[] = {
    // Graphics exporters. Selector 0 is refused by each and by the base exporter, which answers for the rest.
    {"ExportBase", 0x10011, {1, 2, 4, 5, 12, 13, 14, 35, 53, 61, 75, 84, 85}, 3, {}},
    {"ExportBMP", 0x1000F, {4, 7, 8, 9, 11, 12, 13, 14, 27, 29, 30, 61}, 0,
     {{kMIME, -18022}, {kDialog, -19123}, {kStrings, -19124}}},
    {"ExportBrusklet", 0x1000F, {6, 7, 8, 9, 72}, 0, {{kMIME, -18017}}},
    {"ExportSGI", 0x1000F, {6, 7, 8, 9, 72}, 0, {{kMIME, -18005}}},
    {"ExportTarga", 0x1000F, {4, 7, 8, 9, 11, 14, 29}, 0,
     {{kMIME, -18016}, {kDialog, -19112}, {kStrings, -19114}}},
    {"ExportPNG", 0x10017, {4, 7, 8, 9, 11, 14, 17, 18, 29, 30, 33, 34}, 0,
     {{kMIME, -18011}, {kDialog, -19119}, {kStrings, -19120}}},
    {"ExportPhotoshop", 0x10017, {4, 7, 8, 9, 11, 14}, 0,
     {{kMIME, -18020}, {kDialog, -19122}, {kStrings, -19124}}},
    {"ExportPICT", 0x10017, {2, 3, 4, 5, 7, 8, 9, 11, 14, 15, 16}, 0,
     {{kMIME, -18019}, {kDialog, -19121}, {kStrings, -19122}}},
    {"ExportZarveniteImage", 0x10017, {2, 3, 4, 5, 7, 8, 9, 11, 14, 15, 16}, 0,
     {{kMIME, -18018}, {kDialog, -19120}, {kStrings, -19121}}},
    {"ExportTIFF", 0x10017, {4, 7, 8, 9, 11, 14, 30}, 0,
     {{kMIME, -18010}, {kDialog, -19118}, {kStrings, -19119}}},
    {"ExportJFIF", 0x10011, {4, 7, 8, 9, 11, 14, 16, 30}, 0,
     {{kMIME, -18021}, {kDialog, -19124}, {kStrings, -19125}}},
    {"ExportJP2", 0x10005, {4, 5, 7, 8, 9, 11, 21, 22, 23, 25}, 10,
     {{kMIME, -18763}, {kDialog, -19111}}},

    // Graphics importers, on the host's base importer, which refuses selector 0 as well.
    {"ImportSGI", 0x3000E, {7, 8, 31, 33, 15}, 0, {{kMIME, -19090}}},
    {"ImportZarveniteImage", 0x3000E, {7, 8, 30, 31, 32, 33, 54, 74, 75}, 0, {{kMIME, -19091}}},
    {"ImportTarga", 0x30011, {7, 8, 33}, 0, {{kMIME, -18073}}},
    {"ImportBrusklet", 0x30014, {7, 8, 33}, 0, {{kMIME, -19094}}},
    {"ImportPhotoShop", 0x30015, {7, 8, 31, 33, 74, 75}, 0, {{kMIME, -19093}}},
    {"ImportTIFF", 0x3001B, {7, 8, 31, 33, 43, 74, 75}, 0, {{kMIME, -18045}, {kStrings, -19118}}},
    {"FPX_GraphicsImport", 0x3000F, {7, 8, 31, 32, 33, 43, 50, 52, 53, 54}, 0, {{kMIME, -19078}}},
    {"ImportJP2", 0x10005, {7, 8, 31, 33}, 0, {{kMIME, -18764}}},

    // Sub-codecs of the host's base decompressor.
    {"CMYK_CD", 0x30013, {0, 7, 8, 18, 20, 512, 513, 514, 515, 516}, -5, {{kCodecInfo, -19094}}},
    {"FPX_CD", 0x20010, {0, 8, 16, 512, 513, 514, 515, 516, 517, 518}, -5, {{kCodecInfo, -19101}}},
    {"JP2Comp", 0x2000A, {0, 1, 2, 3, 4, 12, 13}, -5, {{kCodecInfo, -18069}}},
    {"JP2Deco", 0x2000A, {0, 8, 512, 513, 514, 515, 516}, -5, {{kCodecInfo, -18069}}},

    // Codecs without a base.
    {"SGI_CD", 0x20017, {0, 5, 6, 7, 8}, 11, {{kCodecInfo, -19115}}},
    {"Brusklet_D", 0x20017, {0, 5, 6, 7, 8}, 11, {{kCodecInfo, -19116}}},
    {"PhotoShop_CD", 0x20017, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, {{kCodecInfo, -19114}}},
    {"Targa_CD", 0x20017, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 11, {{kCodecInfo, -19105}}},
    {"PNG_C", 0x20019, {0, 1, 2, 3, 4, 7, 11, 12, 13, 26, 46, 47, 48, 49, 50, 51}, 5,
     {{kCodecInfo, -19092}, {kDialog, -19117}, {kItemList, -19117}, {kMenu, -19127}, {kStrings, -19117}}},
    {"PhotoCD_CD", 0x2001E, {-7, 0, 5, 6, 7, 8, 9, 10}, 4, {{kCodecInfo, -19123}}},
    {"BMPCompressor_CD", 0x2001A, {0, 1, 2, 3, 4, 7, 12, 13, 256}, 11, {{kCodecInfo, -19066}}},
    {"TIFF_CD", 0x2001F, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 26, 260}, 256,
     {{kCodecInfo, -19093}, {kDialog, -19116}, {kStrings, -19116}}},

    // Movie importers and exporters, which take no target.
    {"EatText", 0x2001F, {1, 2, 3, 4, 5, 6, 11, 16, 18, 20, 21}, -6,
     {{kStrings, -19178}, {kMIME, -19165}, {kDialog, -19180}, {kMenu, -19180}, {kMenu, -19177},
      {kMenu, -19178}}},
    {"EatPict", 0x2001E, {1, 2, 3, 4, 5, 6, 11, 18, 20, 21, 33, 34}, -6, {{kMIME, -19172}}},
    {"SpitText", 0x3001E, {128, 129, 134, 136, 139, 140, 141, 142, 143, 256, 260}, -6,
     {{kStrings, -19178}, {kDialog, -19178}, {kMenu, -19179}, {kStrings, -19174}}},
    {"SpitPicture", 0x3001E, {128, 129, 134, 136, 139, 140, 141, 142, 143}, -6, {{kStrings, -19174}}},
    {"SpitBMP", 0x3001E, {128, 129, 134, 136, 139, 140, 141, 142, 143}, -6, {{kStrings, -19174}}},
};
// clang-format on

static_assert(std::size(kRegistrations) == 37);

// Walks the library's components from `kNoComponent`, handing each one found back to get the next,
// and returns the first whose name matches. `kNoComponent` both starts the walk and ends it, so it
// is also the answer for an unknown name.
Component FindByName(std::string_view name) {
    // Only the maker is given, because the rows mix exporters, importers and codecs and hold no
    // type to search by.
    const ComponentKind ours{.maker = kLibraryVendor};
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, ours)) != kNoComponent;) {
        ComponentInfo info;
        Must(HostCompGetInfo(component, &info));
        // The whole name has to match, capitals included: the table has both ExportPhotoshop and
        // ImportPhotoShop.
        if (info.name.View() == name) return component;
    }
    return kNoComponent;
}

// Joins the host fixture to a row of the table, so that each row runs as a test of its own.
class Library : public HostTest, public testing::WithParamInterface<Registration> {};

// Finding and opening are asserted, since nothing later makes sense without an instance. The
// checks after them are expectations, so one run reports each selector and resource that is wrong
// in a row.
TEST_P(Library, OpensAnswersAndFindsItsResources) {
    const Registration& registration = GetParam();
    const Component component = FindByName(registration.name);
    ASSERT_NE(component, kNoComponent) << registration.name << " is not registered";

    OwnedInstance instance;
    ASSERT_OK(HostCompOpen(component, instance.Out()));
    // The version comes back as a call's result, so the expected number is converted to that type.
    EXPECT_EQ(Call(instance, generic::Version), Result(registration.version));
    // Common to the whole table, whatever the kind of component.
    for (const int16_t selector : {int16_t{-1}, int16_t{-2}, int16_t{-3}, int16_t{-4}})
        EXPECT_TRUE(CallGenericCanDo(instance, selector)) << selector;
    for (const int16_t selector : registration.answers)
        EXPECT_TRUE(CallGenericCanDo(instance, selector)) << selector;
    // The refused selector differs by kind: 0 for most graphics exporters, -5 for the sub-codecs,
    // -6 for the movie components.
    EXPECT_FALSE(CallGenericCanDo(instance, registration.refuses)) << registration.refuses;
    // Refused by each component in the table, so it is checked here rather than in the rows.
    EXPECT_FALSE(CallGenericCanDo(instance, generic::Register.number));

    // The resources are fetched through the open instance, each into a fresh handle. Success is
    // what counts; the contents are not looked at.
    for (const auto& [type, id] : registration.resources) {
        OwnedHandle resource;
        // The type is printed in hex, then the stream goes back to decimal, or a negative id would
        // show as its bit pattern.
        EXPECT_OK(HostCompGetResource(instance, type, id, resource.Out()))
            << std::hex << type << std::dec << " " << id;
    }
}

// The row's name ends the test's name, as in
// All/Library.OpensAnswersAndFindsItsResources/ExportBMP. GoogleTest wants these names unique and
// made of letters, digits and underscores, which limits what a new row may be called.
INSTANTIATE_TEST_SUITE_P(All, Library, testing::ValuesIn(kRegistrations),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
