// 'shrp': a plain unsharp mask. Settings: 'src ', the source's name; 'acut', the amount (negative values
// blur); 'MTF ', ten times the radius of the blur, in pixels. Both numbers are big-endian doubles.
#include <cmath>
#include <optional>
#include <vector>

#include "frame/bytes/endian.h"
#include "frame/host/atoms.h"
#include "frame/owners.h"
#include "host/effects/effects.h"

namespace zv::host {
namespace {

// Empty if the atom can't be read or is not exactly eight bytes long, so that the caller can put
// its own default in place of a malformed setting.
std::optional<double> ReadDouble(AtomContainer settings, FourCC type) {
    Bytes bytes;
    if (HostAtomGetData(settings, HostAtomFindChildById(settings, kRootAtom, type, 1), &bytes) != kOk ||
        bytes.size() != 8) {
        return {};
    }
    return std::bit_cast<double>(LoadBig<uint64_t>(bytes.data()));
}

// Reaches three sigmas to each side, rounded up: sigma 1 gives radius 3 and seven weights, sigma
// 0.3 gives three. Sigma must be above 0, as the exponent divides by its square.
std::vector<float> GaussianKernel(double sigma) {
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    // Makes the weights sum to 1, so that an even area keeps its brightness. For sigma 1 they sum
    // to about 2.51 before this.
    for (float& weight : kernel) weight = static_cast<float>(weight / sum);
    return kernel;
}

// Blurs one plane in place, across and then down, holding the edges.
void Blur(std::vector<float>& plane, int width, int height, const std::vector<float>& kernel) {
    const int radius = static_cast<int>(kernel.size() / 2);
    // Results gather here and go back only when the line is done, since the pixels still to come
    // need their neighbours unblurred. The longer side makes it large enough for both passes.
    std::vector<float> line(std::max(width, height));
    for (int y = 0; y < height; ++y) {
        float* row = &plane[size_t(y) * width];
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[k + radius] * row[std::clamp(x + k, 0, width - 1)];
            line[x] = sum;
        }
        std::copy_n(line.begin(), width, row);
    }
    // Works on the output of the first pass. Two passes in one dimension equal a single one with
    // the square kernel, at far less cost: with 49 weights, 98 products a pixel and not 2401.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[k + radius] * plane[size_t(std::clamp(y + k, 0, height - 1)) * width + x];
            line[y] = sum;
        }
        for (int y = 0; y < height; ++y) plane[size_t(y) * width + x] = line[y];
    }
}

Result Sharpen(Bytes settingsBytes, std::span<const EffectSource> sources, const PixMap& destination) {
    OwnedHandle settings;
    TRY(HostMemBlockFromBytes(settingsBytes, settings.Out()));
    Bytes name;
    TRY(HostAtomGetData(settings, HostAtomFindChildById(settings, kRootAtom, "src "_cc, 1), &name));
    if (name.size() != 4) return kBadParameter;
    const auto source = std::ranges::find(sources, LoadBig<uint32_t>(name.data()), &EffectSource::name);
    if (source == sources.end()) return kBadParameter;
    // Without an amount the result is the source unchanged.
    const double amount = ReadDouble(settings, "acut"_cc).value_or(0.0);
    double sigma = ReadDouble(settings, "MTF "_cc).value_or(10.0) / 10.0;
    // A stored 25 means a sigma of 2.5, and a stored 0 is raised to 0.3. The limits keep the
    // kernel between 3 and 49 weights and its divisor above zero.
    sigma = std::isfinite(sigma) ? std::clamp(sigma, 0.3, 8.0) : 1.0;

    const PixMap& from = source->pixels;
    const int width = from.frameRect.Width();
    const int height = from.frameRect.Height();
    // Only the sizes have to agree. Rows are counted from each map's pixelBase, so the two frames
    // may have different origins.
    if (!OneOf(from.pixelSize, 8, 32) || destination.pixelSize != from.pixelSize ||
        destination.frameRect.Width() != width || destination.frameRect.Height() != height) {
        return kBadParameter;
    }
    // Blur needs at least one pixel each way, because its clamps run up to width - 1 and height -
    // 1.
    if (width <= 0 || height <= 0 || !std::isfinite(amount)) return kOk;

    // Channels 1 to 3 of 32-bit pixels, whose alpha stays; grey in 8-bit ones.
    const int pixelBytes = from.pixelSize / 8;
    const int firstChannel = pixelBytes == 4 ? 1 : 0;
    const std::vector<float> kernel = GaussianKernel(sigma);
    std::vector<float> plane(size_t(width) * height);
    std::vector<std::vector<float>> sharpened;
    for (int channel = firstChannel; channel < pixelBytes; ++channel) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = from.pixelBase + ptrdiff_t(y) * from.rowBytes;
            for (int x = 0; x < width; ++x) plane[size_t(y) * width + x] = row[x * pixelBytes + channel];
        }
        std::vector<float> original = plane;
        Blur(plane, width, height, kernel);
        for (size_t i = 0; i < plane.size(); ++i) {
            // Adds the difference from the blur, times the amount. A pixel of 100 with a blur of
            // 90 becomes 105 at 0.5, and at -1 becomes 90, the blur itself.
            plane[i] = static_cast<float>(original[i] + amount * (original[i] - plane[i]));
        }
        // A copy, because the next channel fills `plane` again.
        sharpened.push_back(plane);
    }
    // Writing starts only after the last channel is computed, so a destination that shares the
    // source's pixels would not spoil what is still to be read.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = destination.pixelBase + ptrdiff_t(y) * destination.rowBytes;
        const uint8_t* in = from.pixelBase + ptrdiff_t(y) * from.rowBytes;
        for (int x = 0; x < width; ++x) {
            if (firstChannel == 1) row[x * 4] = in[x * 4];
            for (int channel = firstChannel; channel < pixelBytes; ++channel) {
                const float value = sharpened[channel - firstChannel][size_t(y) * width + x];
                // Sharpened edges overshoot the range of a byte: 262.4 is held at 255 and -3 at 0,
                // where a bare cast would wrap.
                row[x * pixelBytes + channel] =
                    static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    return kOk;
}

}  // namespace

Result RunEffect(FourCC type, Bytes settings, std::span<const EffectSource> sources,
                 const PixMap& destination) {
    if (type == "shrp"_cc) return Sharpen(settings, sources, destination);
    return kNoCodec;
}

}  // namespace zv::host
