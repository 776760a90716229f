// The strip decoders for uncompressed data, YCbCr included (TIFF 6.0, section 21), and PackBits (section 9).
#include "tiff/decoding.h"

namespace zv::tiff {
namespace {

Result DecodeYCbCr(DecodeContext& context, const Strip& strip) {
    const RowFormat& format = context.format;
    const size_t rowBytes = FileRowBytes(format, strip.width);
    const uint32_t v = format.options.subsamplingV;
    for (uint32_t row = 0; row < strip.rows; row += v) {
        Bytes in;
        TRY(context.source.Take(rowBytes, &in));
        ConvertYCbCrRow(format, strip.width, in.data(), strip.destination.From(row),
                        std::min(v, strip.rows - row));
    }
    return kOk;
}

// A PackBits run that has not reached its end yet.
struct PendingRun {
    int count = 0;
    bool isRepeat = false;
    uint8_t value = 0;
};

// Decodes into `row` until it is full or the input ends; what was read is counted in `used`.
bool UnpackRow(Bytes input, size_t& used, PendingRun& run, MutableBytes row, size_t& filled) {
    while (filled < row.size()) {
        if (run.count > 0) {
            const size_t count = std::min<size_t>(run.count, row.size() - filled);
            if (run.isRepeat) {
                std::fill_n(row.data() + filled, count, run.value);
            } else {
                const size_t available = std::min(count, input.size() - used);
                std::copy_n(input.data() + used, available, row.data() + filled);
                used += available;
                filled += available;
                run.count -= static_cast<int>(available);
                if (available < count) return false;
                continue;
            }
            filled += count;
            run.count -= static_cast<int>(count);
            continue;
        }
        if (used == input.size()) return false;
        const int8_t code = static_cast<int8_t>(input[used]);
        if (code >= 0) {
            run = {code + 1, false};
            ++used;
        } else if (code != -128) {
            if (used + 1 == input.size()) return false;
            run = {1 - code, true, input[used + 1]};
            used += 2;
        } else {
            ++used;
        }
    }
    return true;
}

}  // namespace

Result TIFFDecodeUncompressedStrip(DecodeContext& context, const Strip& strip) {
    TRY(context.source.SeekTo(strip.offset));
    if (context.format.IsYCbCr()) return DecodeYCbCr(context, strip);
    const RowFormat& format = context.format;
    const size_t rowBytes = FileRowBytes(format, strip.width);
    if (format.skippedSamples != 0) TRY(context.buffer.Allocate(std::max<size_t>(rowBytes, 1)));
    for (uint32_t row = 0; row < strip.rows; ++row) {
        Bytes in;
        TRY(context.source.Take(rowBytes, &in));
        const uint8_t* drawn = in.data();
        if (format.skippedSamples != 0) {
            DropSkippedSamples(format, strip.width, in.data(), context.buffer.data());
            drawn = context.buffer.data();
        }
        ConvertRow(format, strip.width, drawn, strip.destination[row]);
    }
    return kOk;
}

// Paths of whole bytes that are copied unchanged let a run go on into the next row; elsewhere a run ends with
// its row.
Result TIFFDecodePackBitsStrip(DecodeContext& context, const Strip& strip) {
    const RowFormat& format = context.format;
    if (format.IsYCbCr() || format.photometric == kPaletteWithAlpha ||
        OneOf(format.path, kPathGrey16, kPathGreyAlpha16, kPathRGB16, kPathRGBA16, kPathGrey12)) {
        return kBadParameter;
    }
    const bool runsContinue = format.steps.empty() && !format.IsPlanar() && format.skippedSamples == 0 &&
                              OneOf(format.path, kPath1, kPath2, kPath4, kPath8) &&
                              format.photometric != kBlackIsZero;
    const size_t rowBytes = FileRowBytes(format, strip.width);
    TRY(context.buffer.Allocate(std::max<size_t>(rowBytes, 1)));
    const MutableBytes row = context.buffer.Span().first(rowBytes);

    StripInput input(context.source, strip);
    TRY(input.Start());
    PendingRun run;
    for (uint32_t y = 0; y < strip.rows; ++y) {
        if (!runsContinue) run = {};
        size_t filled = 0;
        size_t wanted = rowBytes + rowBytes / 64 + 16;
        while (true) {
            Bytes available;
            TRY(input.Peek(wanted, &available));
            if (available.empty()) return kBadImageData;
            size_t used = 0;
            const bool isFull = UnpackRow(available, used, run, row, filled);
            TRY(input.Consume(used));
            if (isFull) break;
            // A code cut off by the end of what was at hand.
            if (used == 0) {
                if (available.size() >= input.Left()) return kBadImageData;
                wanted = available.size() + 2;
            }
        }
        DropSkippedSamples(format, strip.width, row.data(), row.data());
        ConvertRow(format, strip.width, row.data(), strip.destination[y]);
    }
    // A run that goes on past the last row would write beyond the strip.
    return run.count > 0 && runsContinue ? kBadImageData : kOk;
}

}  // namespace zv::tiff
