// Independent readers and writers.
#pragma once

#include "tests/support/images.h"

namespace zv::test {

// By libpng. 16-bit samples are cut to their high bytes; `samples` gets the rows as they are stored.
Image ReadPNG(Bytes file, Data* samples = nullptr);

struct JPEGCoding {
    bool isGrey = false;
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;
};

// By libjpeg, at a high quality without subsampling.
Data WriteJPEG(const Image& image, const JPEGCoding& coding);
inline Data WriteJPEG(const Image& image, bool isGrey = false) {
    return WriteJPEG(image, JPEGCoding{.isGrey = isGrey});
}
Image ReadJPEG(Bytes file);

// The quality from 1 to 100 whose tables libjpeg would have used for the file; 0 when none has them.
int JPEGQualityOf(Bytes file);

}  // namespace zv::test
