/*
 * Turns PNG and JPEG files into images with libpng and libjpeg, makes JPEG files from images, and
 * finds the quality behind a JPEG file's tables. Both readers have the library deliver four bytes
 * a pixel with alpha first, which FromARGBBytes reads as 0xAARRGGBB. The library calls keep a
 * strict order, since some of them set defaults that later lines override.
 */
#include "tests/support/oracles.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "frame/bytes/reader.h"

namespace zv::test {
namespace {

// An error of the library ends the test program, which is a failure too.
Data ReadPNGRows(Bytes file, bool asARGB, int* width, int* height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](auto, auto) {});
    png_infop info = png_create_info_struct(png);
    ByteReader reader(file);
    png_set_read_fn(png, &reader, [](png_structp from, png_bytep to, size_t size) {
        const Bytes bytes = static_cast<ByteReader*>(png_get_io_ptr(from))->Take(size);
        // libpng takes the buffer as full once this callback returns, so a short read has to leave
        // through png_error.
        if (bytes.size() != size) png_error(from, "the file ends early");
        std::ranges::copy(bytes, to);
    });
    png_read_info(png, info);
    if (asARGB) {
        // Palettes, low depths and transparency keys expand to whole samples. Alpha then moves to
        // the front where there is one, and the filler puts 0xFF there where there is none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_swap_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    // Valid only after png_read_update_info, which counts the transformations in: ten 8-bit RGB
    // pixels take 30 bytes as stored but 40 as ARGB.
    const size_t rowBytes = png_get_rowbytes(png, info);
    Data bytes(rowBytes * *height);
    std::vector<png_bytep> rows;
    rows.reserve(*height);
    for (int y = 0; y < *height; ++y) rows.push_back(&bytes[y * rowBytes]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return bytes;
}

Image FromARGBBytes(Bytes bytes, int width, int height) {
    ByteReader reader(bytes);
    // The coordinates can be ignored because MakeImage asks for pixels row by row from the left,
    // the order of the bytes.
    return MakeImage(width, height, [&](int, int) { return reader.U32(); });
}

}  // namespace

Image ReadPNG(Bytes file, Data* samples) {
    int width = 0;
    int height = 0;
    // The stored samples need a pass of their own, because the transformations for ARGB apply to a
    // whole read.
    if (samples) *samples = ReadPNGRows(file, false, &width, &height);
    const Data bytes = ReadPNGRows(file, true, &width, &height);
    return FromARGBBytes(bytes, width, height);
}

Data WriteJPEG(const Image& image, const JPEGCoding& coding) {
    jpeg_error_mgr errors;
    jpeg_compress_struct state{};
    state.err = jpeg_std_error(&errors);
    jpeg_create_compress(&state);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&state, &buffer, &size);
    state.image_width = image.width;
    state.image_height = image.height;
    state.input_components = 4;
    // The first byte of each pixel is skipped, so At's 0xAARRGGBB can be stored big-endian as it
    // is and the alpha is dropped.
    state.in_color_space = JCS_EXT_XRGB;
    // Needs the input colour space set, and resets the coding parameters, so every choice below
    // has to follow it.
    jpeg_set_defaults(&state);
    jpeg_set_colorspace(&state, coding.isGrey ? JCS_GRAYSCALE : JCS_YCbCr);
    jpeg_set_quality(&state, 95, TRUE);
    // jpeg_set_colorspace gives YCbCr luma factors of 2 x 2; with 1 x 1 the chroma keeps its full
    // resolution.
    state.comp_info[0].h_samp_factor = state.comp_info[0].v_samp_factor = 1;
    state.arith_code = coding.arithmetic;
    state.restart_in_rows = coding.restartRows;
    if (coding.progressive) jpeg_simple_progression(&state);

    jpeg_start_compress(&state, TRUE);
    Data row(size_t{4} * image.width);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) StoreBig(&row[size_t{4} * x], image.At(x, y));
        uint8_t* rows = row.data();
        jpeg_write_scanlines(&state, &rows, 1);
    }
    jpeg_finish_compress(&state);
    jpeg_destroy_compress(&state);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller; it is freed
    // after the return value has copied it.
    const Owner<unsigned char*, std::free> owner(buffer);
    return {buffer, buffer + size};
}

Image ReadJPEG(Bytes file) {
    jpeg_error_mgr errors;
    jpeg_decompress_struct state{};
    state.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&state);
    jpeg_mem_src(&state, file.data(), file.size());
    jpeg_read_header(&state, TRUE);
    // Between the header, which sets a default here, and the start, which fixes the output format.
    state.out_color_space = JCS_EXT_ARGB;
    jpeg_start_decompress(&state);

    const int width = static_cast<int>(state.output_width);
    const int height = static_cast<int>(state.output_height);
    Data bytes(size_t{4} * width * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &bytes[size_t{4} * width * y];
        jpeg_read_scanlines(&state, &row, 1);
    }
    jpeg_destroy_decompress(&state);
    return FromARGBBytes(bytes, width, height);
}

// Tries each quality in turn and compares the tables libjpeg makes for it with the file's; the
// lowest match wins. At quality 50 they are the standard tables unscaled, at 100 every entry is 1.
int JPEGQualityOf(Bytes file) {
    jpeg_error_mgr errors;
    jpeg_decompress_struct read{};
    read.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&read);
    jpeg_mem_src(&read, file.data(), file.size());
    jpeg_read_header(&read, TRUE);
    jpeg_compress_struct write{};
    write.err = jpeg_std_error(&errors);
    jpeg_create_compress(&write);
    write.in_color_space = JCS_RGB;
    jpeg_set_defaults(&write);

    int found = 0;
    for (int quality = 1; quality <= 100 && found == 0; ++quality) {
        jpeg_set_quality(&write, quality, TRUE);
        bool isSame = true;
        for (int table = 0; table < 2 && isSame; ++table) {
            const JQUANT_TBL* got = read.quant_tbl_ptrs[table];
            // A grey file may bring only the first table, which then decides alone.
            if (!got) continue;
            isSame = std::ranges::equal(got->quantval, write.quant_tbl_ptrs[table]->quantval);
        }
        if (isSame) found = quality;
    }
    jpeg_destroy_compress(&write);
    jpeg_destroy_decompress(&read);
    return found;
}

}  // namespace zv::test
