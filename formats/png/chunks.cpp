/*
 * Builds the PNG chunks that describe an image and frames each one through WriteChunk, which adds
 * the length and the CRC. WriteHeaderChunks fixes their order: IHDR comes first, and gAMA, sBIT
 * and iCCP must precede PLTE. EstimateHeaderSize predicts the total before anything is written, so
 * a chunk added or enlarged here has to be counted there too.
 */
#include <ctime>
#include <string>

#include "formats/png/crc.h"
#include "formats/png/deflate.h"
#include "formats/png/writer.h"
#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/host/system.h"
#include "frame/profile.h"
#include "frame/resolution.h"
#include "frame/settings_text.h"

namespace zv::png {
namespace {

constexpr uint32_t kGamma = 40000;  // 1 / 2.5
constexpr size_t kMaxKeywordLength = 79;

// The ASCII description of a version 2 profile (ICC.1:2001, 6.5.17), or nothing.
std::string_view ProfileDescription(Bytes profile) {
    // The header holds the major version at byte 8 and its signature at byte 36. The tag table
    // follows at 128: a count, then entries of signature, offset and size.
    ByteReader reader(profile);
    reader.SeekTo(8);
    const uint8_t majorVersion = reader.U8();
    reader.SeekTo(36);
    if (reader.U32() != "acsp"_cc || majorVersion != 2) return {};

    reader.SeekTo(128);
    // The overrun check ends the loop when the count claims more tags than the profile holds.
    for (uint32_t tags = reader.U32(); tags > 0 && !reader.Overran(); --tags) {
        const FourCC signature = reader.U32();
        const uint32_t offset = reader.U32();
        reader.Skip(4);
        if (signature != "desc"_cc) continue;

        reader.SeekTo(offset);
        const bool isText = reader.U32() == "desc"_cc;
        reader.Skip(4);
        // The stored count includes the terminating zero: 5 gives 4 characters, and 0 is raised to
        // 1 so that the subtraction cannot wrap.
        const size_t length = std::max<uint32_t>(reader.U32(), 1) - 1;
        return isText && reader.Remaining() >= 2 ? TextOf(reader.Rest()).substr(0, length) : "";
    }
    return {};
}

// A keyword is printable Latin-1 with single spaces inside it; readers refuse the profile behind any other.
std::string ProfileName(Bytes profile) {
    std::string name;
    for (const uint8_t character : BytesOf(ProfileDescription(profile))) {
        if (character == 0 || name.size() == kMaxKeywordLength) break;
        // 0xA0, the no-break space, is left out and handled like a space. Leading blanks are
        // dropped and a run of them becomes one, so two tabs between A and B give "A B".
        if ((character > ' ' && character <= '~') || character > 0xA0) {
            name += static_cast<char>(character);
        } else if (!name.empty() && name.back() != ' ') {
            name += ' ';
        }
    }
    // The loop can leave at most one space at the end.
    if (name.ends_with(' ')) name.pop_back();
    return name.empty() ? "Profile" : name;
}

// The profile is deflated into memory first, because a chunk's length precedes its data.
Result WriteProfile(OutputSink& sink, Bytes profile) {
    OwnedHandle deflated;
    TRY(HostMemNewBlock(0, deflated.Out()));
    const auto append = [&](Bytes data) { return HostMemAppendBytes(deflated, data); };
    Deflater<256, decltype(append)> deflater(append);
    TRY(deflater.Open());
    TRY(deflater.Write(profile));
    TRY(deflater.Finish());

    FieldWriter<kMaxKeywordLength + 2> name;  // its terminator, and compression method 0
    return WriteChunk(sink, "iCCP"_cc, name.Text(ProfileName(profile)).Zeros(2), ContentsOf(deflated));
}

// PNG forbids an index past the palette's end. Such a pixel shows black, so black entries are added for it.
Result WritePalette(OutputSink& sink, const Image& image, const Layout& layout) {
    OwnedColorTable table;
    TRY(HostImgDescGetColorTable(image.desc, table.Out()));
    if (!table) return kBadParameter;

    size_t count = std::min(table->Count(), size_t{1} << layout.bitDepth);
    // Rows are scanned until the count reaches the most the depth can index. At 4 bits, a table of
    // 10 colours and a pixel of index 12 raise the count from 10 to 13.
    for (int y = 0; y < image.desc->height && count < size_t{1} << layout.bitDepth; ++y) {
        for (int x = 0; x < image.desc->width; ++x) {
            count = std::max<size_t>(count, GetPackedSample(image.rows[y], x, layout.bitDepth) + 1);
        }
    }
    FieldWriter<3 * 256> palette;
    for (const ColorTableEntry& entry : std::span(table->entries).first(count)) {
        // Components have 16 bits, and PNG takes the high byte: 0xFFFF becomes 0xFF.
        palette.U8(entry.rgb.red >> 8).U8(entry.rgb.green >> 8).U8(entry.rgb.blue >> 8);
    }
    return WriteChunk(sink, "PLTE"_cc, palette);
}

Result WriteSoftware(OutputSink& sink) {
    FieldWriter<64> text;
    text.Text("Software").U8(0).Text("Zarvenite ");
    // If the query fails, the text simply goes without a version.
    if (uint32_t version = 0; HostSysGetAttribute("zvim"_cc, &version) == kOk) {
        text.Text(FormatVersionText(version).View()).Text(" ");
    }
    return WriteChunk(sink, "tEXt"_cc, text.Text("(Win32)"));
}

Result WriteTime(OutputSink& sink) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    FieldWriter<7> time;
    // The year in tm counts from 1900 and the month from 0; the chunk wants the full year and
    // months from 1.
    time.U16(utc.tm_year + 1900)
        .U8(utc.tm_mon + 1)
        .U8(utc.tm_mday)
        .U8(utc.tm_hour)
        .U8(utc.tm_min)
        .U8(utc.tm_sec);
    return WriteChunk(sink, "tIME"_cc, time);
}

}  // namespace

Result WriteChunk(OutputSink& sink, FourCC type, Bytes data, Bytes moreData) {
    // The length covers the data alone, while the CRC below also covers the type.
    TRY(sink.Write(FieldWriter<4>().U32(data.size() + moreData.size())));
    FieldWriter<4> typeField;
    uint32_t crc = 0;
    for (const Bytes piece : {typeField.U32(type).Written(), data, moreData}) {
        crc = UpdateCRC(crc, piece);
        TRY(sink.Write(piece));
    }
    return sink.Write(FieldWriter<4>().U32(crc));
}

Result WriteHeaderChunks(OutputSink& sink, const Image& image, const Layout& layout, const Options& options) {
    const ImageDesc& desc = *image.desc;
    FieldWriter<13> header;
    header.U32(desc.width).U32(desc.height).U8(layout.bitDepth).U8(static_cast<uint8_t>(layout.colorType));
    header.Zeros(2).U8(options.interlace);  // after the only compression and filter methods
    TRY(WriteChunk(sink, "IHDR"_cc, header));
    TRY(WriteChunk(sink, "gAMA"_cc, FieldWriter<4>().U32(kGamma)));

    // Sixteen-bit sources were widened to RGB, so sBIT records the bits that were real: 5-6-5 for
    // kLittle565, 5-5-5 for the others.
    if (layout.colorType == ColorType::kRGB && DepthOfFormat(image.originalFormat) == 16) {
        const uint8_t greenBits = image.originalFormat == kLittle565 ? 6 : 5;
        TRY(WriteChunk(sink, "sBIT"_cc, FieldWriter<3>().U8(5).U8(greenBits).U8(5)));
    }
    if (QueryProfileFlag(image.profile, image.format)) TRY(WriteProfile(sink, ContentsOf(image.profile)));
    if (layout.colorType == ColorType::kPalette) TRY(WritePalette(sink, image, layout));

    FieldWriter<9> density;
    density.U32(PixelsPerMetre(desc.horizRes))
        .U32(PixelsPerMetre(desc.vertRes))
        .U8(1);  // the unit is the metre
    TRY(WriteChunk(sink, "pHYs"_cc, density));
    TRY(WriteSoftware(sink));
    return WriteTime(sink);
}

// A chunk costs 12 bytes beyond its data, so a full palette takes 768 + 12 = 780. The 56 is IHDR,
// gAMA and sBIT: 25 + 16 + 15. Without a profile the sum is 938; one of 3000 bytes gives 3000 + 30
// + 162 + 882 = 4074.
uint64_t EstimateHeaderSize(Handle profile, PixelFormat format) {
    const uint64_t profileSize = HostMemBlockSize(profile);
    const uint64_t front = QueryProfileFlag(profile, format) ? profileSize + profileSize / 100 + 162 : 56;
    return front + 780 + 21 + 62 + 19;  // PLTE, pHYs, tEXt, tIME
}

}  // namespace zv::png
