// The one place that speaks to the codec kit. It runs on the caller's thread only, reads and writes through
// the adapters, and reports to the message collectors.
#include "jpeg2000/kit.h"

#include <algorithm>
#include <array>
#include <limits>

#include <openjpeg.h>

#include "jpeg2000/boxes.h"

namespace zv::jp2 {
namespace {

// The size of the buffer between the kit and the callbacks, 65536 bytes; the kit gathers small
// reads and writes in it.
constexpr OPJ_SIZE_T kStreamChunk = 1 << 16;
// Five wavelet levels make six resolutions, the full size included.
constexpr int kDefaultLevels = 5;

void CollectWarning(const char* message, void*) {
    WarningCollector().PutText(message);
    WarningCollector().Flush(true);
}

void CollectError(const char* message, void*) {
    ErrorCollector().PutText(message);
    ErrorCollector().Flush(true);
}

// No work of the kit goes to other threads, and its messages go to the collectors.
void Configure(opj_codec_t* codec) {
    opj_codec_set_threads(codec, 0);
    opj_set_warning_handler(codec, CollectWarning, nullptr);
    opj_set_error_handler(codec, CollectError, nullptr);
}

// Owns one object of the kit and frees it with the matching function. The pointer is open to the
// kit's calls that fill it in, as opj_read_header does with the image; while it is null, nothing
// is freed. Copying is barred because two owners would free the same object.
template <class T, auto destroy>
struct KitOwner {
    T* value = nullptr;
    KitOwner() = default;
    KitOwner(const KitOwner&) = delete;
    KitOwner& operator=(const KitOwner&) = delete;
    ~KitOwner() {
        if (value) destroy(value);
    }
};

using CodecOwner = KitOwner<opj_codec_t, opj_destroy_codec>;
using StreamOwner = KitOwner<opj_stream_t, opj_stream_destroy>;
using ImageOwner = KitOwner<opj_image_t, opj_image_destroy>;

// What the kit's stream knows of a source: where it stands, and whether it has passed the end.
struct SourceGlue {
    compressed_source* source = nullptr;
    int64_t position = 0;
    bool atEnd = false;

    // The kit takes -1, cast to its unsigned size, as the end of the stream or a failure, so a
    // read of 0 bytes is turned into that too. A short read is fine: the count says how much
    // arrived.
    static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* self) {
        auto& glue = *static_cast<SourceGlue*>(self);
        if (glue.atEnd) return static_cast<OPJ_SIZE_T>(-1);
        // The source counts in 32-bit signed numbers, so a larger request is cut before the cast,
        // which could otherwise turn it negative.
        const auto asked =
            static_cast<int32_t>(std::min<OPJ_SIZE_T>(count, std::numeric_limits<int32_t>::max()));
        const int32_t got = glue.source->Read(static_cast<uint8_t*>(buffer), asked);
        if (got <= 0) return static_cast<OPJ_SIZE_T>(-1);
        glue.position += got;
        return static_cast<OPJ_SIZE_T>(got);
    }

    // Moving to the end or past it does not touch the source; it only sets the flag that makes the
    // next Read report the end. Moving back before the end clears the flag. A source that cannot
    // seek refuses any move, even one to where it stands.
    bool MoveTo(int64_t target) {
        if (target < 0 || !(source->Capabilities() & compressed_source::kSeekable)) return false;
        atEnd = target >= source->Size();
        if (!atEnd && !source->Seek(target)) return false;
        position = target;
        return true;
    }

    static OPJ_OFF_T Skip(OPJ_OFF_T count, void* self) {
        auto& glue = *static_cast<SourceGlue*>(self);
        const int64_t start = glue.position;
        // A skip stops at the end and answers the distance really covered. In a source of 100
        // bytes, a skip of 30 from position 90 ends at 100 and answers 10; the next one answers
        // -1. A negative count is taken as 0.
        const int64_t target = std::min<int64_t>(start + std::max<OPJ_OFF_T>(count, 0), glue.source->Size());
        if (count > 0 && start >= glue.source->Size()) return -1;
        if (!glue.MoveTo(target)) return -1;
        return glue.position - start;
    }

    static OPJ_BOOL Seek(OPJ_OFF_T position, void* self) {
        return static_cast<SourceGlue*>(self)->MoveTo(position);
    }
};

// The same three callbacks for writing into memory; the target itself is the user data. A refused
// write, as for a full buffer, is answered with -1, which makes the kit's call fail and EncodeJP2
// answer kCodecFailed.
struct TargetGlue {
    static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* self) {
        auto& target = *static_cast<kdm_simple_mem_target*>(self);
        return target.Write(static_cast<const uint8_t*>(buffer), count) ? count : static_cast<OPJ_SIZE_T>(-1);
    }

    static OPJ_OFF_T Skip(OPJ_OFF_T count, void* self) {
        auto& target = *static_cast<kdm_simple_mem_target*>(self);
        return count >= 0 && target.Skip(count) ? count : -1;
    }

    // Needed because the kit goes back to fill in the code-stream box's length once the data
    // behind it is written.
    static OPJ_BOOL Seek(OPJ_OFF_T position, void* self) {
        return position >= 0 && static_cast<kdm_simple_mem_target*>(self)->Seek(position);
    }
};

// Rounds up, for a that is not negative and b above 0: 100 by 64 gives 2. The 64-bit parameters
// keep the sum from overflowing when a is near the largest int.
int CeilDiv(int64_t a, int64_t b) {
    return static_cast<int>((a + b - 1) / b);
}

// The size or place left after halving with rounding up `levels` times: 5 over two levels is (5 +
// 3) >> 2 = 2.
int64_t CeilDivPow2(int64_t a, int levels) {
    return (a + (int64_t{1} << levels) - 1) >> levels;
}

// The place of a component's samples on the canvas of the level decoded, from the image's top left there.
int PlaceOnLevel(OPJ_UINT32 componentOrigin, int imageOrigin, int step, int levels) {
    const int64_t place =
        CeilDivPow2(componentOrigin, levels) - CeilDivPow2(CeilDiv(imageOrigin, step), levels);
    return static_cast<int>(std::clamp<int64_t>(place, INT32_MIN, INT32_MAX));
}

// As many levels as the smallest tile allows, up to the usual five.
int LevelsFor(const EncodeParameters& parameters) {
    // A tile larger than the image counts only as far as the image reaches, and 0 stands for the
    // whole side.
    const int tileWidth =
        parameters.tileWidth ? std::min(parameters.tileWidth, parameters.width) : parameters.width;
    const int tileHeight =
        parameters.tileHeight ? std::min(parameters.tileHeight, parameters.height) : parameters.height;
    // A level is added while the shorter side holds 2 << levels samples. A side of 20 passes 2, 4,
    // 8 and 16 and stops at 32, which gives four levels; from 32 up it is five, and a side of 1
    // gets none.
    int levels = 0;
    while (levels < kDefaultLevels && (2 << levels) <= std::min(tileWidth, tileHeight)) ++levels;
    return levels;
}

// Feeds the kit one tile at a time, so that only one tile's samples are in memory beside the
// source. Tiles go in index order, left to right and then down. The kit must have started
// compressing before this is called.
Result WriteTiles(const EncodeParameters& parameters, SampleRows& rows, opj_codec_t* codec,
                  opj_stream_t* stream) {
    const int tileWidth = parameters.tileWidth ? parameters.tileWidth : parameters.width;
    const int tileHeight = parameters.tileHeight ? parameters.tileHeight : parameters.height;
    const int across = CeilDiv(parameters.width, tileWidth);
    const int down = CeilDiv(parameters.height, tileHeight);
    // Kept outside the loop so that its memory is used again for the next tile.
    std::vector<uint8_t> planes;
    std::array<uint8_t*, 4> starts{};
    for (int tile = 0; tile < across * down; ++tile) {
        const int left = tile % across * tileWidth;
        const int top = tile / across * tileHeight;
        // Tiles at the right and bottom edges are cut to the image. At a width of 100 and tiles of
        // 64 there are two across, and the second starts at 64 and is 36 wide.
        const int width = std::min(tileWidth, parameters.width - left);
        const int height = std::min(tileHeight, parameters.height - top);
        const size_t planeSize = size_t(width) * height;
        // The kit wants the components one after another, each a full plane without padding, and
        // checks the total size. The buffer therefore shrinks for an edge tile.
        planes.resize(planeSize * parameters.components);
        for (int y = 0; y < height; ++y) {
            // Each component gets a pointer to row y of its own plane, so ReadRow can split the
            // interleaved source pixels straight into the planes.
            for (int c = 0; c < parameters.components; ++c)
                starts[c] = planes.data() + c * planeSize + size_t(y) * width;
            rows.ReadRow(top + y, left, width, std::span(starts).first(parameters.components));
        }
        if (!opj_write_tile(codec, tile, planes.data(), static_cast<OPJ_UINT32>(planes.size()), stream))
            return kCodecFailed;
    }
    return kOk;
}

// Each layer's size as a ratio to the raw samples; the wavelet, the colour transform, levels and tiles.
opj_cparameters_t EncoderSettings(const EncodeParameters& parameters) {
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = static_cast<int>(parameters.layerBytes.size());
    // Makes the kit share out the bytes by the rates below.
    settings.cp_disto_alloc = 1;
    // The samples are 8 bits, so their count is also the raw size in bytes. An image of 100 by 100
    // with 3 components has 30000; a layer limit of 3000 bytes becomes a rate of 10. A limit of 0
    // becomes rate 0, which the kit takes as no limit.
    const double raw = double(parameters.width) * parameters.height * parameters.components;
    for (size_t layer = 0; layer < parameters.layerBytes.size(); ++layer) {
        const uint64_t bytes = parameters.layerBytes[layer];
        settings.tcp_rates[layer] = bytes != 0 ? static_cast<float>(raw / double(bytes)) : 0.0F;
    }
    // 1 selects the 9-7 wavelet, which loses precision; 0 selects the 5-3 one, which can restore
    // the samples exactly.
    settings.irreversible = parameters.reversible ? 0 : 1;
    settings.tcp_mct = parameters.colourTransform ? 1 : 0;
    // The kit counts resolutions, one more than the wavelet levels.
    settings.numresolution = LevelsFor(parameters) + 1;
    // Without both sides set, the kit's default stays and the image is a single tile.
    if (parameters.tileWidth && parameters.tileHeight) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = parameters.tileWidth;
        settings.cp_tdy = parameters.tileHeight;
    }
    return settings;
}

// An image of 8-bit components over the whole canvas, the fourth an opacity.
Result NewImage(const EncodeParameters& parameters, ImageOwner& image) {
    const int count = parameters.components;
    std::array<opj_image_cmptparm_t, 4> components{};
    for (int c = 0; c < count; ++c) {
        components[c] = {.dx = 1,
                         .dy = 1,
                         .w = static_cast<OPJ_UINT32>(parameters.width),
                         .h = static_cast<OPJ_UINT32>(parameters.height),
                         .x0 = 0,
                         .y0 = 0,
                         .prec = 8,
                         .bpp = 8,
                         .sgnd = 0};
    }
    // This call reserves no memory for samples, because WriteTiles supplies them. It sets up the
    // components but not the canvas, so the right and bottom edges are filled in below; the origin
    // stays at 0.
    image.value =
        opj_image_tile_create(count, components.data(), count == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!image.value) return kCodecFailed;
    image.value->x1 = parameters.width;
    image.value->y1 = parameters.height;
    // Marks the component as opacity, which the kit records in the file's channel definitions so
    // that readers do not take it for a colour.
    if (count == 4) image.value->comps[3].alpha = 1;
    return kOk;
}

}  // namespace

// The kit demands this order: settings and image, then the stream, start, tiles, end. An early
// return frees what exists so far through the owners, the stream first and the image last.
Result EncodeJP2(const EncodeParameters& parameters, SampleRows& rows, kdm_simple_mem_target& target) {
    const int count = parameters.components;
    // These limits protect fixed arrays further down: four components in NewImage and WriteTiles,
    // and 100 layer rates in the kit's settings. Sizes of at least 1 also keep the tile arithmetic
    // from dividing by 0.
    if ((count != 1 && count != 3 && count != 4) || parameters.width < 1 || parameters.height < 1 ||
        parameters.layerBytes.empty() || parameters.layerBytes.size() > 100)
        return kCodecFailed;
    opj_cparameters_t settings = EncoderSettings(parameters);
    ImageOwner image;
    TRY(NewImage(parameters, image));

    CodecOwner codec;
    codec.value = opj_create_compress(OPJ_CODEC_JP2);
    if (!codec.value) return kCodecFailed;
    Configure(codec.value);
    if (!opj_setup_encoder(codec.value, &settings, image.value)) return kCodecFailed;

    StreamOwner stream;
    stream.value = opj_stream_create(kStreamChunk, OPJ_FALSE);
    if (!stream.value) return kCodecFailed;
    // The null is the place of a function that would free the user data; the target stays the
    // caller's.
    opj_stream_set_user_data(stream.value, &target, nullptr);
    opj_stream_set_write_function(stream.value, TargetGlue::Write);
    opj_stream_set_skip_function(stream.value, TargetGlue::Skip);
    opj_stream_set_seek_function(stream.value, TargetGlue::Seek);

    if (!opj_start_compress(codec.value, image.value, stream.value)) return kCodecFailed;
    TRY(WriteTiles(parameters, rows, codec.value, stream.value));
    // Part of the file is still to be written here, such as what remains in the stream's buffer,
    // so a full target can show up as late as this.
    return opj_end_compress(codec.value, stream.value) ? kOk : kCodecFailed;
}

// Lives on the heap behind a unique_ptr, because the kit's stream keeps the address of `glue`;
// moving the pointer into the Codestream leaves that address valid.
struct Codestream::Kit {
    CodecOwner codec;
    StreamOwner stream;
    ImageOwner image;
    SourceGlue glue;
    CanvasSize canvas;
    int discarded = 0;
    bool isFile = false;
};

Codestream::Codestream(std::unique_ptr<Kit> kit) : kit_(std::move(kit)) {}
// Defined here, where Kit is a complete type, as the unique_ptr needs for deleting it.
Codestream::~Codestream() = default;

Result Codestream::OpenRaw(compressed_source& source, std::unique_ptr<Codestream>* out) {
    return Open(source, false, out);
}

Result Codestream::OpenFile(compressed_source& source, std::unique_ptr<Codestream>* out) {
    return Open(source, true, out);
}

// Keeps only a pointer to the source, which must outlive the Codestream. `isFile` chooses between
// the boxes of a JP2 file and a bare code-stream. `out` is set only on success; otherwise the
// owners free what was made.
Result Codestream::Open(compressed_source& source, bool isFile, std::unique_ptr<Codestream>* out) {
    auto kit = std::make_unique<Kit>();
    kit->glue.source = &source;
    kit->isFile = isFile;
    kit->codec.value = opj_create_decompress(isFile ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!kit->codec.value) return kBadImageData;
    Configure(kit->codec.value);
    opj_dparameters_t settings;
    opj_set_default_decoder_parameters(&settings);
    if (!opj_setup_decoder(kit->codec.value, &settings)) return kBadImageData;

    kit->stream.value = opj_stream_create(kStreamChunk, OPJ_TRUE);
    if (!kit->stream.value) return kOutOfMemory;
    opj_stream_set_user_data(kit->stream.value, &kit->glue, nullptr);
    // The kit cannot ask a stream for its length, and it uses this number to judge how many bytes
    // are left.
    opj_stream_set_user_data_length(kit->stream.value, static_cast<OPJ_UINT64>(source.Size()));
    opj_stream_set_read_function(kit->stream.value, SourceGlue::Read);
    opj_stream_set_skip_function(kit->stream.value, SourceGlue::Skip);
    opj_stream_set_seek_function(kit->stream.value, SourceGlue::Seek);
    // Reads up to the first tile and creates the image without samples. The levels to discard,
    // tiles and regions can be asked for only after this.
    if (!opj_read_header(kit->stream.value, kit->codec.value, &kit->image.value)) return kBadImageData;

    const opj_image_t& image = *kit->image.value;
    if (image.numcomps == 0 || image.x1 <= image.x0 || image.y1 <= image.y0) return kBadImageData;
    // Copied now because a later region decode rewrites the image's edges, while Describe still
    // needs the original origin. The kit's edges are unsigned, so they are limited to what an int
    // holds.
    kit->canvas = {.x0 = static_cast<int>(std::min<OPJ_UINT32>(image.x0, INT32_MAX)),
                   .y0 = static_cast<int>(std::min<OPJ_UINT32>(image.y0, INT32_MAX)),
                   .x1 = static_cast<int>(std::min<OPJ_UINT32>(image.x1, INT32_MAX)),
                   .y1 = static_cast<int>(std::min<OPJ_UINT32>(image.y1, INT32_MAX)),
                   .components = static_cast<int>(image.numcomps)};
    out->reset(new Codestream(std::move(kit)));
    return kOk;
}

CanvasSize Codestream::Canvas() const {
    return kit_->canvas;
}

// Applies to the decodes that follow; each level halves the size. The kit refuses a count that
// leaves no resolution, and a negative one is stopped before it turns into a large unsigned
// number.
Result Codestream::SetDiscardedLevels(int levels) {
    if (levels < 0 || !opj_set_decoded_resolution_factor(kit_->codec.value, levels)) return kBadImageData;
    kit_->discarded = levels;
    return kOk;
}

// Goes to the tile by its index, which needs a source that can seek. The samples land in the one
// image kept by the Kit.
Result Codestream::DecodeTile(int index, Decoded* out) {
    if (index < 0 || !opj_get_decoded_tile(kit_->codec.value, kit_->stream.value, kit_->image.value, index))
        return kBadImageData;
    Describe(out);
    return kOk;
}

// The corners are on the full-size canvas even when levels are discarded. Four zeros mean the
// whole image to the kit. The area has to be set before decoding, as it decides which tiles are
// read.
Result Codestream::DecodeRegion(int x0, int y0, int x1, int y1, Decoded* out) {
    if (!opj_set_decode_area(kit_->codec.value, kit_->image.value, x0, y0, x1, y1) ||
        !opj_decode(kit_->codec.value, kit_->stream.value, kit_->image.value) ||
        !opj_end_decompress(kit_->codec.value, kit_->stream.value))
        return kBadImageData;
    Describe(out);
    return kOk;
}

// The planes point into the kit's image and are not copies: they last until the next decode or the
// end of the Codestream.
void Codestream::Describe(Decoded* out) const {
    const opj_image_t& image = *kit_->image.value;
    out->planes.clear();
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& component = image.comps[c];
        // A step of 0 would be a division by 0 in PlaceOnLevel, and a factor is kept to 31 so that
        // its shift stays within 64 bits.
        const int dx = static_cast<int>(std::max<OPJ_UINT32>(component.dx, 1));
        const int dy = static_cast<int>(std::max<OPJ_UINT32>(component.dy, 1));
        const int factor = static_cast<int>(std::min<OPJ_UINT32>(component.factor, 31));
        // Width and height are those of the reduced plane, while its origin still counts at full
        // resolution and is reduced by PlaceOnLevel. Opacity covers both kinds the kit reports,
        // plain and premultiplied.
        out->planes.push_back({.samples = component.data,
                               .width = static_cast<int>(std::min<OPJ_UINT32>(component.w, INT32_MAX)),
                               .height = static_cast<int>(std::min<OPJ_UINT32>(component.h, INT32_MAX)),
                               .x = PlaceOnLevel(component.x0, kit_->canvas.x0, dx, factor),
                               .y = PlaceOnLevel(component.y0, kit_->canvas.y0, dy, factor),
                               .dx = dx,
                               .dy = dy,
                               .precision = static_cast<int>(std::clamp<OPJ_UINT32>(component.prec, 1, 31)),
                               .isSigned = component.sgnd != 0,
                               .isOpacity = OneOf(component.alpha, 1, 2)});
    }
    switch (image.color_space) {
        case OPJ_CLRSPC_SRGB: out->colour = DecodedColour::kSRGB; break;
        case OPJ_CLRSPC_GRAY: out->colour = DecodedColour::kGrey; break;
        case OPJ_CLRSPC_SYCC: out->colour = DecodedColour::kSYCC; break;
        case OPJ_CLRSPC_EYCC: out->colour = DecodedColour::kEYCC; break;
        case OPJ_CLRSPC_CMYK: out->colour = DecodedColour::kCMYK; break;
        default: out->colour = DecodedColour::kUnknown; break;
    }
    // A profile is not applied, but a CMYK one says what the components are.
    const Bytes profile{image.icc_profile_buf, image.icc_profile_buf ? image.icc_profile_len : 0};
    if (out->colour == DecodedColour::kUnknown &&
        ProfileColourSpace(profile) == uint32_t(EnumeratedColour::kCMYK))
        out->colour = DecodedColour::kCMYK;
    // A bare code-stream names no colour space. Three components of which only the second and third are
    // sub-sampled can only be luma and chroma, and other readers take them as sYCC.
    const auto isSubsampled = [](const Plane& plane) { return plane.dx > 1 || plane.dy > 1; };
    const std::vector<Plane>& planes = out->planes;
    // Steps of 2 by 1 count as sub-sampled just as 2 by 2 do. Three planes of full size keep the
    // colour found above, and so does a JP2 file whatever its steps are.
    if (!kit_->isFile && planes.size() == 3 && !isSubsampled(planes[0]) && isSubsampled(planes[1]) &&
        isSubsampled(planes[2]))
        out->colour = DecodedColour::kSYCC;
}

}  // namespace zv::jp2
