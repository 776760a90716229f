/*
 * Compresses the host's pixel rows into a JP2 file in the caller's buffer, then takes that file
 * apart. JP2K_Compress turns quality or a target size into byte budgets for the layers, and
 * EncodeJP2 draws samples from PixelRowSamples and writes to a memory target. SplitJP2 runs
 * afterwards, on exactly the bytes written: it copies the header box out and moves the code-stream
 * box to the front of the same buffer.
 */
#include "jpeg2000/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "frame/bytes/endian.h"
#include "frame/bytes/reader.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/kit.h"

namespace zv::jp2 {
namespace {

constexpr int kMinimumTile = 16;
constexpr uint32_t kSmallImagePixels = 10000;
constexpr uint32_t kSmallImageQuality = 150;

// Grey samples are the host's, on which 0 is white; colour ones come out of ARGB.
class PixelRowSamples final : public SampleRows {
public:
    PixelRowSamples(ConstPixelRows rows, int components) : rows_(rows), components_(components) {}

    void ReadRow(int y, int x, int count, std::span<uint8_t* const> out) override {
        if (components_ == 1) {
            const uint8_t* grey = rows_[y] + x;
            uint8_t* __restrict samples = out[0];
            for (int i = 0; i < count; ++i) samples[i] = 255 - grey[i];
            return;
        }
        const uint8_t* argb = rows_[y] + 4 * size_t(x);
        uint8_t* __restrict red = out[0];
        uint8_t* __restrict green = out[1];
        uint8_t* __restrict blue = out[2];
        for (int i = 0; i < count; ++i) {
            // Byte 0 of a pixel is its alpha, so the colours start at byte 1; alpha is delivered
            // last, and only when four components are asked for.
            red[i] = argb[4 * i + 1];
            green[i] = argb[4 * i + 2];
            blue[i] = argb[4 * i + 3];
        }
        if (components_ == 4) {
            uint8_t* __restrict alpha = out[3];
            for (int i = 0; i < count; ++i) alpha[i] = argb[4 * i];
        }
    }

private:
    ConstPixelRows rows_;
    int components_;
};

}  // namespace

std::vector<uint16_t> JP2AssignLayerThresholds(int layerCount, uint32_t quality) {
    // Falls as quality rises: 512 gives 65535 - 32767 = 32768, and 1024 gives 0. Four layers at
    // 512 then get 32768, 16384, 8192 and 5461.
    const auto base = static_cast<int32_t>(65535 - std::floor(float(quality) / 1024.0F * 65535.0F));
    std::vector<uint16_t> thresholds;
    for (int i = 0; i < layerCount; ++i) {
        const int32_t threshold = i == 0 ? base : base / (2 * i);
        thresholds.push_back(static_cast<uint16_t>(std::clamp(threshold, 0, 65535)));
    }
    std::ranges::sort(thresholds, std::greater());
    return thresholds;
}

std::vector<uint64_t> JP2AssignLayerBytes(uint32_t quality, uint32_t targetSize, uint64_t pixels,
                                          int layerCount) {
    std::vector<uint64_t> bytes(std::max(layerCount, 1), 0);
    float rate = float(quality) * 0.0009765625F;
    if (quality == 0) {
        // The same rate that quality 50 gets from the division by 5 below, so quality 0 still has
        // a budget.
        rate = 0.009765625F;
    } else if (rate <= 0.5F) {
        rate /= 5;
    } else {
        // Joins the branch above without a jump, as both give 0.1 at a rate of 0.5; from there the
        // rate climbs five times as steeply, to 0.35 at quality 768.
        rate = rate - 0.5F + 0.1F;
    }
    uint64_t& last = bytes.back();
    if (targetSize != 0) {
        last = targetSize;
    } else if (quality < 1024) {
        last = static_cast<uint64_t>(std::floor(rate * 3.0F * float(pixels)));
    }

    // The kit takes no slope thresholds, so they set the proportions of the lower layers instead.
    const std::vector<uint16_t> thresholds = JP2AssignLayerThresholds(int(bytes.size()), quality);
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        // The smallest threshold over the layer's own gives its share. With 300000 for the last of
        // four layers at quality 512, the lower ones get 49996, 99993 and 199987. A threshold of 0
        // cannot divide, so that layer takes the whole budget.
        bytes[i] = thresholds[i] != 0 ? last * thresholds.back() / thresholds[i] : last;
        if (last != 0) bytes[i] = std::max<uint64_t>(bytes[i], 1);
    }
    return bytes;
}

Result JP2K_Compress(const CompressJob& job, MutableBytes output, size_t* totalSize) {
    *totalSize = 0;
    kdm_simple_mem_target target(output.data(), output.size());
    // Both sides must reach the minimum; otherwise both are passed on as 0.
    const bool isTiled = job.tileWidth >= kMinimumTile && job.tileHeight >= kMinimumTile;

    const bool reversible = job.reversible || job.quality >= 1024;
    uint32_t quality = job.quality;
    // A 90 by 100 image has 9000 pixels, so a quality of 64 becomes 150. The choice of reversible
    // coding above still rests on the quality asked for.
    if (uint64_t(job.width) * job.height < kSmallImagePixels && quality < kSmallImageQuality)
        quality = kSmallImageQuality;
    EncodeParameters parameters{
        .width = job.width,
        .height = job.height,
        .components = job.components,
        .tileWidth = isTiled ? job.tileWidth : 0,
        .tileHeight = isTiled ? job.tileHeight : 0,
        .reversible = reversible,
        .colourTransform = job.components >= 3,
        .layerBytes =
            JP2AssignLayerBytes(quality, job.targetSize, uint64_t(job.width) * job.height, job.layerCount),
    };
    PixelRowSamples samples(job.rows, job.components);
    // On failure this returns with the total still 0.
    TRY(EncodeJP2(parameters, samples, target));
    *totalSize = target.mCmpCount();
    return kOk;
}

Result SplitJP2(MutableBytes buffer, HostArray<uint8_t>* header, size_t* codestreamSize) {
    ByteReader file(buffer);
    file.Skip(kSignatureBox.size());
    const uint32_t fileTypeSize = file.U32();
    file.SeekTo(kSignatureBox.size() + uint64_t{fileTypeSize});
    const size_t headerStart = file.Position();
    const uint32_t headerSize = file.U32();
    // Reading the size moved the reader 4 bytes into the header box, hence the + 4. The size is
    // compared with that room before it is subtracted, so the difference cannot wrap, and what is
    // left must hold the code-stream box's own header.
    if (file.Overran() || fileTypeSize < kBoxHeaderSize || headerSize < kBoxHeaderSize ||
        headerSize > file.Remaining() + 4 || file.Remaining() + 4 - headerSize < kBoxHeaderSize)
        return kCodecFailed;

    TRY(header->Allocate(headerSize));
    // Copied out, with its own 8-byte header, before the move below overwrites it.
    std::memcpy(header->data(), buffer.data() + headerStart, headerSize);
    const size_t codestreamStart = headerStart + headerSize;
    *codestreamSize = buffer.size() - codestreamStart;
    // JP2DecoCompressedImageSize reads this field back as the size of the data, so it must match
    // what is kept.
    Store<uint32_t>(buffer.data() + codestreamStart, static_cast<uint32_t>(*codestreamSize),
                    std::endian::big);
    // The two ranges can overlap, which memcpy does not allow.
    std::memmove(buffer.data(), buffer.data() + codestreamStart, *codestreamSize);
    return kOk;
}

}  // namespace zv::jp2
