// OpenJPEG, called directly, as the independent writer and reader of the JPEG 2000 tests.
#pragma once

#include "tests/support/images.h"

namespace zv::test {

struct KitOptions {
    int components = 3;  // 1 grey, 2 grey with opacity, 3 RGB, 4 RGB with opacity, 5 four inks and opacity
    int tileWidth = 0;
    int tileHeight = 0;
    int resolutions = 6;
    bool irreversible = false;
    bool colourTransform = true;
    bool rawCodestream = false;  // no JP2 boxes
    bool marksOpacity = true;    // the last of 2, 4 or 5 components, in channel definitions
    int originX = 0;             // of the image on the reference grid
    int originY = 0;
    int subsampling = 1;  // in both directions, of the components from `firstSubsampled` on
    int firstSubsampled = 0;
    const Image* opacity = nullptr;  // of 5 components, the alpha of this image is the fifth
};

// Grey is taken from the red channel; four inks from red, green, blue and alpha. A sub-sampled component
// takes the pixels of the grid points it has.
Data KitEncode(const Image& image, const KitOptions& options = {});
// Grey comes out as RGB; without an opacity component, alpha is 255. Sub-sampled components are repeated
// over the grid points they stand for (at full resolution only).
Image KitDecode(Bytes file, int discardedLevels = 0);

}  // namespace zv::test
