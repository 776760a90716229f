// OpenJPEG, called directly, as the independent writer and reader of the JPEG 2000 tests.
#pragma once

#include "tests/support/images.h"

namespace zv::test {

struct KitOptions {
    int components = 3;  // 1 grey, 2 grey with opacity, 3 RGB, 4 RGB with opacity
    int tileWidth = 0;
    int tileHeight = 0;
    int resolutions = 6;
    bool irreversible = false;
    bool colourTransform = true;
    bool rawCodestream = false;  // no JP2 boxes
};

// Grey is taken from the red channel.
Data KitEncode(const Image& image, const KitOptions& options = {});
// Grey comes out as RGB; without an opacity component, alpha is 255.
Image KitDecode(Bytes file, int discardedLevels = 0);

}  // namespace zv::test
