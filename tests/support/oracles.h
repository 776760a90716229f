// Independent readers and writers.
#pragma once

#include "tests/support/images.h"

namespace zv::test {

// By libpng. 16-bit samples are cut to their high bytes; `samples` gets the rows as they are stored.
Image ReadPNG(Bytes file, Data* samples = nullptr);

// By libjpeg, at a high quality without subsampling.
Data WriteJPEG(const Image& image, bool isGrey = false);
Image ReadJPEG(Bytes file);

}  // namespace zv::test
