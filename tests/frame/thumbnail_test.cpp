/*
 * Checks the size computed for a TIFF thumbnail against a table of bounds and limits, printing the
 * failing case.
 */
#include "frame/thumbnail.h"

#include "tests/support/fixture.h"

namespace zv::test {
namespace {

TEST(Thumbnail, FitsTheBoundsIntoTheLimitsKeepingTheirShape) {
    struct Case {
        int width, height, maxWidth, maxHeight, wantedWidth, wantedHeight;
    };
    // Limits of 0 or below count as missing, and with both missing 160 applies. Small images are
    // not enlarged. The scaled side is cut, not rounded: 2000 * 160 / 3000 is 106.67, giving 106.
    for (const Case& c : std::initializer_list<Case>{
             {1000, 500, 0, 0, 160, 80},
             {1000, 500, 200, 0, 200, 100},
             {1000, 500, 0, 50, 50, 25},  // the missing limit takes the other
             {100, 80, 160, 160, 100, 80},
             {3000, 2000, 0, 0, 160, 106},
             {500, 1000, -5, -5, 80, 160},
             {30000, 7, 0, 0, 160, 1},  // a side of 0 would be no image at all
             {7, 30000, 0, 0, 1, 160},
         }) {
        EXPECT_EQ(TIFFThumbnailSize(HostRect::OfSize(c.width, c.height), c.maxWidth, c.maxHeight),
                  HostRect::OfSize(c.wantedWidth, c.wantedHeight))
            << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight;
    }
}

}  // namespace
}  // namespace zv::test
