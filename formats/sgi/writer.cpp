/*
 * Draws the export's input into an offscreen and writes it as a run-length encoded SGI file. The
 * length of a packed row is known only after packing, so WriteStandaloneFile writes the header,
 * skips the space of the offset tables, and lets WriteChannel append the rows plane by plane while
 * it fills the tables in memory. It then goes back to write the tables and returns to the end of
 * the file.
 */
#include "formats/sgi/writer.h"

#include "formats/sgi/rows.h"
#include "frame/bytes/writer.h"
#include "frame/exporter_support.h"
#include "frame/pixel_convert.h"
#include "frame/pixel_rows.h"

namespace zv::sgi {
namespace {

// The channels of a 32-bit pixel, in the order of the file's planes: red, green, blue, alpha.
constexpr std::array<size_t, 4> kChannelBytes{1, 2, 3, 0};

struct Layout {
    int channels;
    int width;
    int height;

    size_t TableEntries() const { return size_t(channels) * height; }
    // Each row of each channel has a 4-byte start and a 4-byte length: 3 channels of 100 rows give
    // 512 + 8 * 300 = 2912.
    uint32_t FirstRowOffset() const { return kHeaderSize + 8 * TableEntries(); }
};

Result WriteHeader(const TargetedStorage& self, const Layout& layout) {
    FieldWriter<kHeaderSize> header;
    // The fields after the magic are run-length storage, one byte per channel, and 2 dimensions
    // for a single plane or 3 for several. After the size come the smallest and largest sample
    // values, 0 and 255, and zeros fill the rest of the 512 bytes.
    header.U16(kMagic).U8(kRunLength).U8(1).U16(layout.channels == 1 ? 2 : 3);
    header.U16(layout.width).U16(layout.height).U16(layout.channels).U32(0).U32(255);
    header.Zeros(kHeaderSize - header.Size());
    return WriteOutput(self, header);
}

// Each row of the channel from the bottom of the image up, recording where it went and how long it is.
Result WriteChannel(const TargetedStorage& self, const Layout& layout, ConstPixelRows rows, int channel,
                    std::span<uint32_t> starts, std::span<uint32_t> lengths) {
    // Asked once and then advanced by each row's size, so the output position must already stand
    // where this channel's first row goes.
    uint32_t offset = 0;
    TRY(Call(self.target, exporter::GetOutputPosition, &offset));
    HostArray<uint8_t> samples, packed;
    TRY(samples.Allocate(layout.width));
    TRY(packed.Allocate(PackedRowBound(layout.width)));
    for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
        const uint8_t* row = rows[layout.height - 1 - fileRow];
        if (layout.channels == 1) {
            InvertBytes(row, samples.data(), layout.width);  // SGI grey has 0 for black
        } else {
            // Picks one byte out of every 4-byte pixel: green of pixel 2 is byte 4 * 2 + 2 = 10.
            for (int x = 0; x < layout.width; ++x) samples[x] = row[4 * x + kChannelBytes[channel]];
        }
        const size_t size = PackRow(samples.Span(), packed.data());
        // Entries run channel by channel, bottom row first: with 100 rows, file row 5 of channel 1
        // is entry 105.
        starts[size_t(channel) * layout.height + fileRow] = offset;
        lengths[size_t(channel) * layout.height + fileRow] = size;
        offset += size;
        TRY(WriteOutput(self, packed.Span().first(size)));
    }
    return kOk;
}

Result WriteTables(const TargetedStorage& self, std::span<const uint32_t> tables) {
    HostArray<uint8_t> bytes;
    TRY(bytes.Allocate(4 * tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) StoreBig(&bytes[4 * i], tables[i]);
    return WriteOutput(self, bytes.Span());
}

}  // namespace

Result WriteStandaloneFile(const TargetedStorage& self) {
    OwnedDesc desc;
    HostRect bounds;
    TRY(Call(self.target, exporter::GetInputImageDesc, desc.Out()));
    TRY(Call(self.target, exporter::GetInputBounds, &bounds));
    if (bounds.IsEmpty()) return kBadParameter;
    const bool isGrey = desc->depth == 40;
    // Depth 40 is grey and gets one plane, depth 24 three, and any other depth four, with alpha.
    const Layout layout{isGrey ? 1 : desc->depth == 24 ? 3 : 4, bounds.Width(), bounds.Height()};
    TRY(WriteHeader(self, layout));

    OwnedOffscreen offscreen;
    TRY(HostImgNewOffscreen(offscreen.Out(), isGrey ? 40 : 32, bounds));
    TRY(Call(self.target, exporter::DrawInput, offscreen.Get(), kNoDevice, nullptr, &bounds));

    HostArray<uint32_t> tables;
    // One allocation holds all the starts and then all the lengths, the order that the file needs,
    // so WriteTables can write it in one go.
    TRY(tables.Allocate(2 * layout.TableEntries()));
    const std::span starts = tables.Span().first(layout.TableEntries());
    const std::span lengths = tables.Span().last(layout.TableEntries());
    TRY(Call(self.target, exporter::SetOutputPosition, layout.FirstRowOffset()));
    for (int channel = 0; channel < layout.channels; ++channel) {
        TRY(WriteChannel(self, layout, RowsOf(offscreen->pixMap), channel, starts, lengths));
    }

    // Remembers the end of the last row, because writing the tables moves the output position back
    // to just after the header.
    uint32_t end = 0;
    TRY(Call(self.target, exporter::GetOutputPosition, &end));
    TRY(Call(self.target, exporter::SetOutputPosition, uint32_t{kHeaderSize}));
    TRY(WriteTables(self, tables.Span()));
    return Call(self.target, exporter::SetOutputPosition, end);
}

}  // namespace zv::sgi
