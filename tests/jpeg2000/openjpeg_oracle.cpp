/*
 * Encodes images to JPEG 2000 bytes and decodes such bytes again, with OpenJPEG working on a
 * memory buffer instead of a file. Both directions hand the library a stream whose callbacks share
 * one buffer and one position, so that buffer has to outlive the stream. Encoding lays components
 * out on the reference grid and samples the source at the grid points they own; decoding maps each
 * pixel back to the sample covering it. Library objects are freed on success and failure alike,
 * before a failure is thrown.
 */
#include "tests/jpeg2000/openjpeg_oracle.h"

#include <cstring>

#include <openjpeg.h>

namespace zv::test {
namespace {

struct Memory {
    Data bytes;
    // Shared by reading, writing, skipping and seeking; it may lie past the end of the bytes.
    size_t position = 0;
};

// Grows the buffer only when the write passes its end, so bytes rewritten after a seek back
// replace the old ones and leave the rest in place.
OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<Memory*>(user);
    if (memory.bytes.size() < memory.position + count) memory.bytes.resize(memory.position + count);
    std::memcpy(memory.bytes.data() + memory.position, buffer, count);
    memory.position += count;
    return count;
}

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<Memory*>(user);
    // OpenJPEG takes -1, not 0, as the end of the stream. The test also keeps the subtraction
    // below from wrapping when a skip went past the end.
    if (memory.position >= memory.bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    count = std::min(count, memory.bytes.size() - memory.position);
    std::memcpy(buffer, memory.bytes.data() + memory.position, count);
    memory.position += count;
    return count;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    static_cast<Memory*>(user)->position += count;
    return count;
}

OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
    static_cast<Memory*>(user)->position = position;
    return OPJ_TRUE;
}

// The null argument is the function that would free the user data: the stream borrows the memory
// and the caller keeps it.
opj_stream_t* StreamOver(Memory& memory, bool isInput) {
    opj_stream_t* stream = opj_stream_create(1 << 16, isInput);
    opj_stream_set_user_data(stream, &memory, nullptr);
    // The length is that of the file when reading and 0 when writing, where the buffer starts
    // empty.
    opj_stream_set_user_data_length(stream, memory.bytes.size());
    opj_stream_set_read_function(stream, Read);
    opj_stream_set_write_function(stream, Write);
    opj_stream_set_skip_function(stream, Skip);
    opj_stream_set_seek_function(stream, Seek);
    return stream;
}

// Rounds up for a non-negative `a` and a positive `b`: 3 over 2 gives 2.
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The image column (or row) of the grid point of the sample `index` of a component sub-sampled by `step`.
int GridPoint(int origin, int index, int step) {
    // With origin 3 and step 2, the first multiple of 2 inside the image is 4, so sample 0 is at
    // column 1 and sample 1 at column 3.
    return (CeilDiv(origin, step) + index) * step - origin;
}

int Channel(uint32_t pixel, int component, int components) {
    // Opacity, and the fourth ink, come from the top byte. Five components must branch here for 3
    // and 4, because the shift below would be negative for them.
    if ((components % 2 == 0 && component == components - 1) || (components == 5 && component >= 3))
        return pixel >> 24;
    return components <= 2 ? pixel >> 16 & 0xFF : pixel >> (16 - 8 * component) & 0xFF;
}

}  // namespace

Data KitEncode(const Image& image, const KitOptions& options) {
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // A rate is a compression ratio, here 8 to 1; 0 asks for no loss.
    parameters.tcp_rates[0] = options.irreversible ? 8 : 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = options.irreversible;
    // No more levels than the smallest side allows.
    const int side = std::min(options.tileWidth ? std::min(options.tileWidth, image.width) : image.width,
                              options.tileHeight ? std::min(options.tileHeight, image.height) : image.height);
    parameters.numresolution = options.resolutions;
    // A smallest side of 20 brings 6 resolutions down to 5, as 32 exceeds 20 and 16 does not.
    while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > side)
        --parameters.numresolution;
    const bool isSubsampled = options.subsampling > 1 && options.firstSubsampled < options.components;
    // The colour transform mixes the first three components sample by sample, so they need equal
    // dimensions.
    parameters.tcp_mct = options.components >= 3 && options.colourTransform && !isSubsampled;
    parameters.image_offset_x0 = options.originX;
    parameters.image_offset_y0 = options.originY;
    // The width alone turns tiling on, so a height has to come with it. The tile grid starts at
    // the image's origin.
    if (options.tileWidth) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = options.tileWidth;
        parameters.cp_tdy = options.tileHeight;
        parameters.cp_tx0 = options.originX;
        parameters.cp_ty0 = options.originY;
    }
    // Counts the multiples of `step` from the origin up to, but not including, the far edge:
    // origin 3, size 5 and step 2 give 4 - 2 = 2 samples, at 4 and 6.
    const auto extent = [](int origin, int size, int step) {
        return OPJ_UINT32(CeilDiv(origin + size, step) - CeilDiv(origin, step));
    };
    std::vector<opj_image_cmptparm_t> components(options.components);
    for (int c = 0; c < options.components; ++c) {
        const int step = c >= options.firstSubsampled ? options.subsampling : 1;
        // Zeroing leaves the samples unsigned.
        components[c] = {};
        components[c].dx = components[c].dy = OPJ_UINT32(step);
        components[c].w = extent(options.originX, image.width, step);
        components[c].h = extent(options.originY, image.height, step);
        components[c].x0 = OPJ_UINT32(options.originX);
        components[c].y0 = OPJ_UINT32(options.originY);
        components[c].prec = 8;
    }
    opj_image_t* kitImage = opj_image_create(options.components, components.data(),
                                             options.components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    kitImage->x0 = options.originX;
    kitImage->y0 = options.originY;
    // The far corner is exclusive and in grid units, whatever the sub-sampling.
    kitImage->x1 = options.originX + image.width;
    kitImage->y1 = options.originY + image.height;
    for (int c = 0; c < options.components; ++c) {
        const opj_image_comp_t& component = kitImage->comps[c];
        // Five components need a non-null `opacity` that covers the same pixels as the image.
        const Image& source = c == 4 ? *options.opacity : image;
        for (OPJ_UINT32 y = 0; y < component.h; ++y) {
            for (OPJ_UINT32 x = 0; x < component.w; ++x) {
                // The component's extent was counted from the same grid points, so these
                // coordinates stay inside the image.
                const int left = GridPoint(options.originX, int(x), int(component.dx));
                const int top = GridPoint(options.originY, int(y), int(component.dy));
                component.data[y * component.w + x] = Channel(source.At(left, top), c, options.components);
            }
        }
    }
    if ((options.components % 2 == 0 || options.components == 5) && options.marksOpacity)
        kitImage->comps[options.components - 1].alpha = 1;

    opj_codec_t* codec = opj_create_compress(options.rawCodestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    Memory memory;
    opj_stream_t* stream = StreamOver(memory, false);
    // The order is the library's, and the first step to fail stops the rest.
    const bool done = opj_setup_encoder(codec, &parameters, kitImage) &&
                      opj_start_compress(codec, kitImage, stream) && opj_encode(codec, stream) &&
                      opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(kitImage);
    if (!done) throw std::runtime_error("OpenJPEG could not encode");
    return memory.bytes;
}

Image KitDecode(Bytes file, int discardedLevels) {
    // A raw codestream opens with the marker FF 4F, whereas a JP2 file opens with a box.
    const bool isRaw = file.size() > 2 && file[0] == 0xFF && file[1] == 0x4F;
    opj_codec_t* codec = opj_create_decompress(isRaw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = discardedLevels;
    Memory memory{Data(file.begin(), file.end())};
    opj_stream_t* stream = StreamOver(memory, true);
    // Stays null if the header fails early; destroying a null image does nothing.
    opj_image_t* kitImage = nullptr;
    const bool done = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &kitImage) &&
                      opj_decode(codec, stream, kitImage) && opj_end_decompress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    if (!done) {
        opj_image_destroy(kitImage);
        throw std::runtime_error("OpenJPEG could not decode");
    }
    const opj_image_comp_t* comps = kitImage->comps;
    const int count = static_cast<int>(kitImage->numcomps);
    const int originX = int(kitImage->x0);
    const int originY = int(kitImage->y0);
    // Discarding levels shrinks the components but not the grid corners, so the size is then that
    // of the first component.
    const int width = discardedLevels ? int(comps[0].w) : int(kitImage->x1) - originX;
    const int height = discardedLevels ? int(comps[0].h) : int(kitImage->y1) - originY;
    Image image = MakeImage(width, height, [&](int x, int y) {
        const auto at = [&](int c) {
            const opj_image_comp_t& component = comps[c];
            // A grid point before a component's first sample takes that sample.
            const auto index = [](int origin, int place, int step) {
                // With origin 3 and step 2, place 0 gives 1 - 2 = -1, raised to 0; places 1 and 2
                // give 0, and place 3 gives 1.
                return size_t(std::max((origin + place) / step - CeilDiv(origin, step), 0));
            };
            const size_t column = index(originX, x, int(component.dx));
            const size_t row = index(originY, y, int(component.dy));
            return uint32_t(component.data[row * component.w + column]) & 0xFF;
        };
        // Five components come out opaque, showing just their first three.
        const uint32_t alpha = count == 4 || count == 2 ? at(count - 1) : 255;
        return count >= 3 ? Pixel(at(0), at(1), at(2), alpha) : Pixel(at(0), at(0), at(0), alpha);
    });
    // Freed only now, because `comps` points into it while the pixels are built.
    opj_image_destroy(kitImage);
    return image;
}

}  // namespace zv::test
