#include "tests/jpeg2000/openjpeg_oracle.h"

#include <cstring>

#include <openjpeg.h>

namespace zv::test {
namespace {

struct Memory {
    Data bytes;
    size_t position = 0;
};

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<Memory*>(user);
    if (memory.bytes.size() < memory.position + count) memory.bytes.resize(memory.position + count);
    std::memcpy(memory.bytes.data() + memory.position, buffer, count);
    memory.position += count;
    return count;
}

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<Memory*>(user);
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

opj_stream_t* StreamOver(Memory& memory, bool isInput) {
    opj_stream_t* stream = opj_stream_create(1 << 16, isInput);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, memory.bytes.size());
    opj_stream_set_read_function(stream, Read);
    opj_stream_set_write_function(stream, Write);
    opj_stream_set_skip_function(stream, Skip);
    opj_stream_set_seek_function(stream, Seek);
    return stream;
}

int Channel(uint32_t pixel, int component, int components) {
    if (components % 2 == 0 && component == components - 1) return pixel >> 24;
    return components <= 2 ? pixel >> 16 & 0xFF : pixel >> (16 - 8 * component) & 0xFF;
}

}  // namespace

Data KitEncode(const Image& image, const KitOptions& options) {
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = options.irreversible ? 8 : 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = options.irreversible;
    // No more levels than the smallest side allows.
    const int side = std::min(options.tileWidth ? std::min(options.tileWidth, image.width) : image.width,
                              options.tileHeight ? std::min(options.tileHeight, image.height) : image.height);
    parameters.numresolution = options.resolutions;
    while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > side)
        --parameters.numresolution;
    parameters.tcp_mct = options.components >= 3 && options.colourTransform;
    if (options.tileWidth) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = options.tileWidth;
        parameters.cp_tdy = options.tileHeight;
    }
    std::vector<opj_image_cmptparm_t> components(options.components);
    for (auto& component : components) {
        component = {};
        component.dx = component.dy = 1;
        component.w = OPJ_UINT32(image.width);
        component.h = OPJ_UINT32(image.height);
        component.prec = 8;
    }
    opj_image_t* kitImage = opj_image_create(options.components, components.data(),
                                             options.components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    kitImage->x1 = image.width;
    kitImage->y1 = image.height;
    for (int c = 0; c < options.components; ++c) {
        for (size_t i = 0; i < image.pixels.size(); ++i)
            kitImage->comps[c].data[i] = Channel(image.pixels[i], c, options.components);
    }
    if (options.components % 2 == 0) kitImage->comps[options.components - 1].alpha = 1;

    opj_codec_t* codec = opj_create_compress(options.rawCodestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    Memory memory;
    opj_stream_t* stream = StreamOver(memory, false);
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
    const bool isRaw = file.size() > 2 && file[0] == 0xFF && file[1] == 0x4F;
    opj_codec_t* codec = opj_create_decompress(isRaw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = discardedLevels;
    Memory memory{Data(file.begin(), file.end())};
    opj_stream_t* stream = StreamOver(memory, true);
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
    Image image = MakeImage(comps[0].w, comps[0].h, [&](int x, int y) {
        const auto at = [&](int c) { return uint32_t(comps[c].data[size_t(y) * comps[0].w + x]) & 0xFF; };
        const uint32_t alpha = count == 4 || count == 2 ? at(count - 1) : 255;
        return count >= 3 ? Pixel(at(0), at(1), at(2), alpha) : Pixel(at(0), at(0), at(0), alpha);
    });
    opj_image_destroy(kitImage);
    return image;
}

}  // namespace zv::test
