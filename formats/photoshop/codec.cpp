// PhotoShop_CD decodes the composite image or one layer of a Photoshop file, and packs pixels into the
// run-length encoded channels that the Photoshop exporter puts behind its header.
#include "formats/photoshop/channels.h"
#include "formats/photoshop/layout.h"
#include "formats/photoshop/merge.h"
#include "frame/bytes/output_sink.h"
#include "frame/bytes/packbits.h"
#include "frame/bytes/reader.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"

namespace zv::photoshop {
namespace {

// Splits pixels into packed channels when compressing, and merges raw or packed channel planes
// into destination pixels when decompressing. For the first, PrepareCompress asks for the image as
// one band and BandCompress hands it to PackChannels. For the second, PrepareDecompress must run
// first, since each band relies on the fields it fills from the image description. DecompressBand
// then chooses a WritePath, maps its roles to channels of the data, and has WritePixels decode and
// merge the planes in chunks. The reader and the work buffer serve from the band flagged first to
// the one flagged last.
constexpr ResourceId kCodecInfo = -19114;
constexpr PixelFormat kRGBSpace = "rgb "_cc;
constexpr PixelFormat kGreySpace = 40;
constexpr size_t kLongestPacket = 127;  // readers of these files take no header -127 or -128
constexpr uint32_t kBlendCaps = kCapsBlends | kCapsReadsDestination;

struct PhotoShop_CD : ComponentStorageHeader {
    // What PrepareDecompress found in the description.
    uint32_t width = 0;
    uint32_t height = 0;
    // Counts the composite's channels; for a layer, DecompressBand takes the size of layerSpans
    // instead.
    uint32_t channels = 0;
    size_t rowBytesOut = 0;  // of a destination row of the description's depth
    int16_t bytesPerSample = 1;
    // The description's codecVersion, kept because its kLayerLayout bit decides how FindChannel
    // looks up a channel and how the reader is started.
    int16_t layoutVersion = 0;
    bool rleFlag = false;
    bool isGrey = false;    // grey or duotone, whatever the depth
    bool isInks = false;    // CMYK that the codec makes into colours itself, to keep its transparency
    bool isMatted = false;  // the colours are matted against white by the transparency
    std::optional<RowRange> clipRows;  // the rows that the clip needs; none: all
    OwnedHandle spaceInfo;
    // A layer's channels in the order of its data.
    HostArray<int16_t> layerIds;
    // Runs parallel to layerIds: index k in both is the same channel, and that index is what
    // FindChannel returns.
    HostArray<ChannelSpan> layerSpans;

    // From the first band of an image to its last.
    ChannelReader reader;
    // Holds one block for each plane of the path, each block workRows rows long. It stays empty
    // when rows are decoded straight into the destination.
    HostArray<uint8_t> workBuffer;
    uint32_t workRows = 0;
};

// Compressing.

Result PhotoShop_CDMaxCompressedSize(PhotoShop_CD&, const PixMap*, const HostRect& bounds, DepthCode depth,
                                     uint32_t, uint32_t& size) {
    const uint64_t channels = ChannelsOfDepth(depth);
    if (channels == 0 || bounds.IsEmpty()) return kBadParameter;
    const uint64_t width = bounds.Width();
    // A row costs its two-byte size, its pixels and one header byte for each packet of up to 127
    // pixels. For a width of 200 that is 200 + 2 + 327 / 127 = 204 bytes a row and channel.
    return AnswerSize(channels * bounds.Height() * (width + 2 + (width + 127) / 127), size);
}

Result PhotoShop_CDPrepareCompress(PhotoShop_CD&, BandEncodeParams& params) {
    const DepthCode depth = params.imageDesc->depth;
    if (!OneOf(depth, 8, 24, 32, 40)) return kUnsupportedDepth;
    // Depth 24 is taken from 32-bit pixels as well; ChannelBytes then leaves out the alpha byte at
    // offset 0.
    params.capabilities->wantedPixelSize = OneOf(depth, 8, 40) ? depth : 32;
    // The whole image must come as one band, because the file holds all rows of one channel before
    // the first row of the next.
    params.capabilities->bandRowsMin = params.imageDesc->height;
    params.capabilities->bandRowsStep = 0;
    params.capabilities->padWidth = params.capabilities->padHeight = 0;
    return kOk;
}

// The bytes of each pixel that make the channels, in the file's order: red, green, blue, then alpha.
std::span<const size_t> ChannelBytes(DepthCode depth) {
    static constexpr std::array<size_t, 4> kOfARGB{1, 2, 3, 0};
    static constexpr std::array<size_t, 1> kOfIndex{0};
    if (OneOf(depth, 8, 40)) return kOfIndex;
    if (depth == 24) return std::span(kOfARGB).first(3);
    if (depth == 32) return kOfARGB;
    return {};
}

// All rows' sizes first, channel after channel, then the packed rows in the same order.
Result PackChannels(const ConstPixelRows& source, size_t pixelBytes, std::span<const size_t> channels,
                    int width, int height, OutputSink& sink) {
    HostArray<uint8_t> counts;
    HostArray<uint8_t> row;
    HostArray<uint8_t> packed;
    TRY(counts.Allocate(2 * channels.size() * height));
    TRY(row.Allocate(width));
    TRY(packed.Allocate(PackBitsBound(width, kLongestPacket)));
    // The sizes are known only once the rows are packed, yet lie before them. Zeros keep their
    // place, and the patch at offset 0 overwrites them at the end.
    TRY(sink.WriteZeros(counts.size()));
    uint8_t* count = counts.data();
    for (const size_t channel : channels) {
        // The count pointer is not set back between channels, so the size of row y of the c-th
        // channel lands at byte 2 * (c * height + y). With 10 rows, row 3 of the second channel
        // has its size at byte 26.
        for (int y = 0; y < height; ++y, count += 2) {
            const uint8_t* pixel = source[y] + channel;
            for (int x = 0; x < width; ++x, pixel += pixelBytes) row[x] = *pixel;
            const Bytes rowPacked = PackBits(row.Span(), packed.Span(), kLongestPacket);
            StoreBig(count, static_cast<uint16_t>(rowPacked.size()));
            TRY(sink.Write(rowPacked));
        }
    }
    return sink.Patch(0, counts.Span());
}

Result PhotoShop_CDBandCompress(PhotoShop_CD&, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const PixMap& map = params.srcPixMap;
    if (!OneOf(map.pixelSize, 8, 32)) return kBadParameter;
    const std::span<const size_t> channels = ChannelBytes(params.imageDesc->depth);
    // One channel goes with 8-bit pixels and several with 32-bit ones. A mismatch would make
    // PackChannels step through the source with the wrong pixel size.
    if (channels.empty() || (channels.size() == 1) != (map.pixelSize == 8)) return kBadParameter;
    ConstPixelRows source;
    TRY(GetSourceRows(params, &source));

    OutputSink sink(params);
    TRY(PackChannels(source, map.pixelSize / 8, channels, map.frameRect.Width(), map.frameRect.Height(),
                     sink));
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return kOk;
}

// Decompressing.

// Where each of a layer's channels lies, from the lengths of those before it.
Result ReadLayerChannels(PhotoShop_CD& self, ImageDescHandle desc) {
    // Emptied before anything else, so that no channels of an earlier description remain. A layer
    // whose description has no channel list still returns kOk here; FindChannel then fails with
    // kBadImageData, as it finds no id.
    self.layerIds.Reset();
    self.layerSpans.Reset();
    Bytes list;
    if (!(desc->codecVersion & kLayerLayout) ||
        HostImgDescGetExtension(desc, kLayerChannelsExtension, &list) != kOk) {
        return kOk;
    }
    if (list.size() % kLayerChannelBytes != 0) return kBadImageData;
    const size_t count = list.size() / kLayerChannelBytes;
    TRY(self.layerIds.Allocate(count));
    TRY(self.layerSpans.Allocate(count));
    ByteReader reader(list);
    uint64_t start = 0;
    for (size_t k = 0; k < count; ++k) {
        self.layerIds[k] = reader.I16();
        // The data holds the channels without gaps, so each begins where the one before ends:
        // lengths 10 and 20 give the spans 0 to 10 and 10 to 30. The sum is kept in 64 bits, as
        // several 32-bit lengths can exceed 32 bits.
        self.layerSpans[k] = {start, start + reader.U32()};
        start = self.layerSpans[k].end;
    }
    return kOk;
}

Result PhotoShop_CDPrepareDecompress(PhotoShop_CD& self, BandDecodeParams& params) {
    const ImageDescHandle desc = params.imageDesc;
    const DepthCode depth = desc->depth;
    const auto width = static_cast<uint32_t>(std::max<int>(desc->width, 0));
    self.bytesPerSample = 1;
    if (const std::optional<uint16_t> bits = GetShortExtension(desc, kSampleBitsExtension)) {
        // 8 bits give 1 and 16 give 2; a value such as 32 gives 4 and is refused. Without the
        // extension a sample is one byte.
        self.bytesPerSample = static_cast<int16_t>(*bits) / 8;
        if (!OneOf(self.bytesPerSample, 1, 2)) return kBadImageData;
    }

    CodecCapsRecord& caps = *params.capabilities;
    DepthCode wanted = OneOf(depth, 24, 32) ? 32 : depth;
    caps = {.wantedPixelSize = wanted, .bandRowsMin = 1, .bandRowsStep = 1};
    // Rows of single bits are widened to whole bytes: a width of 10 is padded by 6 to 16.
    if (depth == 1) caps.padWidth = static_cast<int16_t>(((width + 7) & ~7u) - width);
    // Blending is offered just for 32-bit images that are at most moved, have no clip and use one
    // of the three alpha modes for which ChooseWritePath has a merger of its own. Some colour
    // spaces below withdraw it again.
    if (depth == 32 && params.matrixKind <= MatrixKind::kTranslation && !params.clipRegion &&
        OneOf(params.decodeOptions & ~kKeepColorSpace, 0x100, 0x101, 0x102)) {
        caps.capsFlags = kBlendCaps;
    }
    self.clipRows = RowsUnderClip(params, std::max<int>(desc->height, 0));

    self.rleFlag = desc->codecVersion & kRunLengthLayout;
    self.layoutVersion = desc->codecVersion;
    self.height = std::max<int>(desc->height, 0);
    self.width = width;
    switch (depth) {
        case 1: self.rowBytesOut = (width + 7) / 8, self.channels = 1; break;
        case 8:
        case 40: self.rowBytesOut = width, self.channels = 1; break;
        case 24: self.rowBytesOut = 3 * width, self.channels = 3; break;
        case 32: self.rowBytesOut = 4 * width, self.channels = 4; break;
        default: self.rowBytesOut = 0, self.channels = 1; break;
    }
    // The count in the description replaces the one derived from the depth, since the reader needs
    // all channels that the data holds, including those not drawn. Read as signed, 32768 and above
    // are negative and refused.
    if (const std::optional<uint16_t> count = GetShortExtension(desc, kChannelCountExtension)) {
        if (static_cast<int16_t>(*count) < 0) return kBadImageData;
        self.channels = *count;
    }
    TRY(ReadLayerChannels(self, desc));
    self.isMatted = GetShortExtension(desc, kMattedExtension) == 1;

    PixelFormat space = kRGBSpace;
    if (depth != 1) space = GetWordExtension(desc, kColorSpaceExtension).value_or(kRGBSpace);
    // Both flags must be taken before the space is replaced by plain RGB below, because afterwards
    // nothing else tells that the data is grey or made of inks.
    self.isGrey = OneOf(space, kGreySpace, kGrey16, kAlphaGrey16);
    self.isInks = space == kCMYK && depth == 32 && !(params.decodeOptions & kKeepColorSpace);
    if (space == kGreySpace || self.isInks) space = kRGBSpace;
    if (space == kRGBSpace) {
        params.colorSpaceInfo = nullptr;
        return kOk;
    }
    const PixelFormat destination = params.dstPixMap.Format();
    // CMYK gets this far only if isInks is false, that is, at another depth than 32 or when the
    // caller keeps the colour space. The stored space is then the one format offered.
    if (space == kCMYK || params.decodeOptions & kKeepColorSpace) {
        caps.capsFlags &= ~kBlendCaps;
        return OfferPixelFormats(params, self.spaceInfo, space);
    }
    // A destination that already has the stored space gets that space listed first and loses
    // blending. Any other gets the ordinary depth first, and the flags stay as set above.
    if (destination != space) return OfferPixelFormats(params, self.spaceInfo, wanted, space);
    caps.capsFlags &= ~kBlendCaps;
    return OfferPixelFormats(params, self.spaceInfo, space, wanted);
}

// A channel by what it holds: a colour, 0 to 3, or the transparency.
using ChannelRole = int16_t;
// Equal to the id that a layer's list gives its transparency, so that FindChannel can search the
// ids for a role as it stands.
constexpr ChannelRole kAlpha = kTransparencyId;

// How one kind of destination pixel is made.
struct WritePath {
    // The order is the one in which the merger takes its planes, and a role may appear more than
    // once: grey with alpha is 0, 0, 0, alpha.
    std::array<ChannelRole, kMaxDrawnChannels> roles{};  // the channel decoded into each plane
    size_t planes = 0;
    ChannelMerger merge = nullptr;  // null: the one plane is decoded straight into the destination
    int pixelSize = 0;
    bool isFromInks = false;  // planes 0 to 3 are inks and 4 the alpha; the merger takes light and alpha
};

Result ChooseWritePath(const PhotoShop_CD& self, PixelFormat format, DepthCode depth, uint16_t alphaMode,
                       WritePath* out) {
    const bool isWide = self.bytesPerSample == 2;
    const auto path = [&](std::initializer_list<ChannelRole> roles, ChannelMerger merge, int pixelSize) {
        *out = {.planes = roles.size(), .merge = merge, .pixelSize = pixelSize};
        std::ranges::copy(roles, out->roles.begin());
        return kOk;
    };
    const auto colourWithAlpha = [&](ChannelMerger merge, int pixelSize) {
        if (self.isGrey) return path({0, 0, 0, kAlpha}, merge, pixelSize);
        if (!self.isInks) return path({0, 1, 2, kAlpha}, merge, pixelSize);
        // The path helper replaces the whole of the result, so isFromInks has to be set after it;
        // set before, it would be lost.
        TRY(path({0, 1, 2, 3, kAlpha}, merge, pixelSize));
        out->isFromInks = true;
        return kOk;
    };

    if (format == kRGBSpace) {
        switch (depth) {
            case 1: return path({0}, nullptr, 1);
            case 8:
            // Samples of one byte already have the form of the destination and need no merger.
            // Two-byte samples do, since the destination has 8 bits a pixel.
            case 40: return path({0}, isWide ? PhotoshopCopyGrey : nullptr, 8);
            case 24: return path({0, 1, 2}, PhotoshopMergeRGB, 32);
            case 32:
                switch (alphaMode) {
                    case 0x100: return colourWithAlpha(PhotoshopMergeStraightAlpha, 32);
                    case 0x101: return colourWithAlpha(PhotoshopMergeWhiteAlpha, 32);
                    case 0x102: return colourWithAlpha(PhotoshopMergeBlackAlpha, 32);
                    default: return colourWithAlpha(PhotoshopMergeARGB, 32);
                }
            default: return kBadParameter;
        }
    }
    if (format == kCMYK) return path({0, 1, 2, 3}, PhotoshopMergeCMYK, 32);
    // The wide formats copy the samples, which must be wide too.
    if (!isWide && OneOf(format, kARGB64, kRGB48, kAlphaGrey16, kGrey16)) return kBadImageData;
    switch (format) {
        case kARGB64: return colourWithAlpha(PhotoshopMerge64, 64);
        case kRGB48:
            return self.isGrey ? path({0, 0, 0}, PhotoshopMerge48, 48)
                               : path({0, 1, 2}, PhotoshopMerge48, 48);
        case kAlphaGrey16: return path({kAlpha, 0}, PhotoshopMerge32Grey, 32);
        case kGrey16: return path({0}, PhotoshopCopyGrey16, 16);
        default: return kBadImageData;
    }
}

// The channel of the data that holds a role: a layer's by its id; the composite's colours first, then its
// transparency.
Result FindChannel(const PhotoShop_CD& self, ChannelRole role, uint32_t* out) {
    if (self.layoutVersion & kLayerLayout) {
        const auto* found = std::find(self.layerIds.begin(), self.layerIds.end(), role);
        if (found == self.layerIds.end()) return kBadImageData;
        *out = static_cast<uint32_t>(found - self.layerIds.begin());
        return kOk;
    }
    // The transparency follows the last colour, so its index is 1 for grey, 3 for RGB and 4 for
    // inks.
    const uint32_t colours = self.isInks ? 4 : self.isGrey ? 1 : 3;
    *out = role == kAlpha ? colours : static_cast<uint32_t>(role);
    return kOk;
}

size_t StoredRowBytes(const PhotoShop_CD& self, DepthCode depth) {
    // A row of one channel, not of whole pixels: at a width of 10, depth 1 takes 2 bytes and
    // two-byte samples take 20.
    return depth == 1 ? (size_t{self.width} + 7) / 8 : size_t(self.bytesPerSample) * self.width;
}

// The planes of as many rows as a chunk takes.
Result AllocateWorkBuffer(PhotoShop_CD& self, size_t planeRowBytes, size_t planes, uint32_t rows) {
    size_t held = 0;
    TRY(AllocateWorkRows(self.workBuffer, planeRowBytes * planes, rows, &held));
    // The number of rows comes from what the allocation reports, not from what was asked for.
    // WritePixels steps by it, so bands with more rows are done in several chunks.
    self.workRows = held;
    return kOk;
}

// Decodes rows [first, end) of the image into the destination rows.
Result WritePixels(PhotoShop_CD& self, const WritePath& path, std::span<const uint32_t> channels, bool unmats,
                   size_t storedRowBytes, uint32_t first, uint32_t end, PixelRows destination,
                   const ProgressScope& progress) {
    if (!path.merge) return self.reader.ReadRows(channels[0], first, end - first, destination, progress);
    // Measured by workRows and not by the rows of the current chunk, so that each plane keeps its
    // place when the last chunk is shorter. Ten rows with a workRows of 4 are done as 4, 4 and 2.
    const size_t planeBytes = size_t{self.workRows} * storedRowBytes;
    const auto* roles = path.roles.data();
    for (uint32_t row = first; row < end; row += self.workRows) {
        const uint32_t count = std::min(self.workRows, end - row);
        const size_t samples = size_t{count} * self.width;
        // A channel that fills several planes is decoded once.
        std::array<uint8_t*, kMaxDrawnChannels> planes{};
        for (size_t k = 0; k < path.planes; ++k) {
            // Finds the first plane with the same role. For the grey roles 0, 0, 0, alpha, planes
            // 1 and 2 point at plane 0, and the channel is read from the data once.
            const size_t same = std::find(roles, roles + k, roles[k]) - roles;
            if (same < k) {
                planes[k] = planes[same];
                continue;
            }
            planes[k] = self.workBuffer.data() + k * planeBytes;
            TRY(self.reader.ReadRows(channels[k], row, count,
                                     {planes[k], static_cast<ptrdiff_t>(storedRowBytes)}, progress));
        }
        if (unmats) {
            // The search succeeds because DecompressBand sets unmats just for paths with an alpha
            // role. This step works on the planes as stored, before inks are turned into light.
            const uint8_t* alpha = planes[std::find(roles, roles + path.planes, kAlpha) - roles];
            for (size_t k = 0; k < path.planes; ++k) {
                // Planes that share memory are handled at their first appearance only; a second
                // pass would alter colours that are already restored.
                if (roles[k] != kAlpha && std::find(roles, roles + k, roles[k]) == roles + k) {
                    PhotoshopUnmatWhite(planes[k], alpha, self.bytesPerSample, samples);
                }
            }
        }
        if (path.isFromInks) {
            PhotoshopInksToLight(std::span(planes).first<4>(), samples);
            // The merger expects alpha right after three colours. The fourth ink is used up by the
            // conversion, so its slot takes the pointer to the alpha plane.
            planes[3] = planes[4];
        }

        PlaneRows rows{.sampleBytes = size_t(self.bytesPerSample)};
        const size_t merged = path.isFromInks ? rows.planes.size() : path.planes;
        std::copy_n(planes.begin(), merged, rows.planes.begin());
        for (uint32_t y = 0; y < count; ++y) {
            // Index 0 of the destination is the row passed as `first`: with first 8, a chunk at
            // row 12 and y 1, the pixels go to destination row 5.
            path.merge(rows, destination[row - first + y], self.width);
            for (size_t k = 0; k < merged; ++k) rows.planes[k] += storedRowBytes;
        }
    }
    return kOk;
}

Result DecompressBand(PhotoShop_CD& self, BandDecodeParams& params, const ProgressScope& progress) {
    const PixelFormat destinationFormat = params.dstPixMap.Format();
    // Values below 256 are plain depths rather than four-character formats. They take the RGB
    // paths, where the description's depth decides.
    const PixelFormat format = destinationFormat >= 256 ? destinationFormat : kRGBSpace;
    const DepthCode depth = params.imageDesc->depth;
    WritePath path;
    TRY(ChooseWritePath(self, format, depth, params.decodeOptions & ~kKeepColorSpace, &path));
    const size_t storedRowBytes = StoredRowBytes(self, depth);

    if (params.firstRow < 0 || params.endRow < params.firstRow || uint32_t(params.endRow) > self.height) {
        return kBadParameter;
    }
    const auto first = static_cast<uint32_t>(params.firstRow);
    const auto end = static_cast<uint32_t>(params.endRow);
    PixelRows destination;
    TRY(GetBandRows(params, path.pixelSize, self.width, end - first, &destination));
    std::array<uint32_t, kMaxDrawnChannels> channels{};
    for (size_t k = 0; k < path.planes; ++k) TRY(FindChannel(self, path.roles[k], &channels[k]));
    // This happens before the clip is looked at, so the reader is ready for later bands even if
    // the clip hides the first one entirely.
    if (params.bandFlags & kFirstBand) {
        self.workBuffer.Reset();
        const bool isLayer = self.layoutVersion & kLayerLayout;
        const ChannelLayout layout{
            .width = self.width,
            .height = self.height,
            .channels = isLayer ? static_cast<uint32_t>(self.layerSpans.size()) : self.channels,
            .rowBytes = storedRowBytes,
            .isPacked = self.rleFlag,
            .isLayer = isLayer,
            .layerChannels = self.layerSpans.Span()};
        TRY(self.reader.Begin(params, layout, std::span(channels).first(path.planes)));
    }
    const uint64_t chunkBytes = uint64_t{self.workRows} * storedRowBytes * path.planes;
    // The buffer is also made anew when this path needs more bytes for workRows rows than it
    // holds. Paths without a merger need none.
    if (path.merge && (self.workBuffer.empty() || self.workBuffer.size() < chunkBytes)) {
        TRY(AllocateWorkBuffer(self, storedRowBytes, path.planes, std::max(end - first, 1u)));
    }

    uint32_t top = first;
    uint32_t bottom = end;
    // Narrows the band to the rows under the clip. A band wholly outside it succeeds without
    // decoding anything.
    if (self.clipRows) {
        top = std::max(top, self.clipRows->top);
        bottom = std::min(bottom, self.clipRows->bottom);
        if (top >= bottom) return kOk;
    }
    // Drawing with premultiplied white takes the matted colours as they are.
    const bool unmats = self.isMatted && !(self.layoutVersion & kLayerLayout) &&
                        (params.decodeOptions & ~kKeepColorSpace) != 0x101 &&
                        std::ranges::count(std::span(path.roles).first(path.planes), kAlpha) != 0;
    // The destination begins at the band's first row, while WritePixels expects it to begin at
    // `top`. For a band from row 16 clipped to start at 20, it is moved on by 4 rows.
    return WritePixels(self, path, std::span(channels).first(path.planes), unmats, storedRowBytes, top,
                       bottom, destination.From(top - first), progress);
}

Result PhotoShop_CDBandDecompress(PhotoShop_CD& self, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const Result result = DecompressBand(self, params, progress);
    // Runs whether decoding succeeded, failed or was skipped by the clip, so the last band ends
    // the reader, frees the buffer and passes its result on to the completion procedure.
    if (params.bandFlags & kLastBand) {
        self.reader.End();
        self.workBuffer.Reset();
        HostImgDecompressDone(params.sequenceId, result, kSourceAndDestinationDone, params.completionHook);
    }
    return result;
}

// clang-format off
using Table = SelectorTable<PhotoShop_CD, 0x20017,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressionTimeAndQuality, CodecNormalQuality>,
    On<codec::MaxCompressedSize, PhotoShop_CDMaxCompressedSize>,
    On<codec::PrepareCompress, PhotoShop_CDPrepareCompress>,
    On<codec::BandCompress, PhotoShop_CDBandCompress>,
    On<codec::PrepareDecompress, PhotoShop_CDPrepareDecompress>,
    On<codec::BandDecompress, PhotoShop_CDBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, CodecSelectorUnimplemented>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(PhotoShop_CD, Table)

}  // namespace zv::photoshop
