#include "cli/export_options.h"

#include <map>

#include "cli/failure.h"
#include "cli/files.h"
#include "frame/host/exporter.h"
#include "frame/host/imaging.h"
#include "frame/settings.h"

namespace zv::cli {
namespace {

// For a setting that has no selector of its own: `change` edits the 'vide' atom of the exporter's settings.
template <class Change>
Result ChangeSettings(ComponentInstance instance, Change change) {
    OwnedContainer settings;
    AtomNode video;
    TRY(Call(instance, exporter::GetSettings, settings.Out()));
    TRY(FindVideoSettings(settings, &video));
    TRY(change(video));
    return Call(instance, exporter::SetSettings, settings);
}

// An exporter has a setting if its settings have the atom.
Result SetFilter(ComponentInstance instance, const std::string& name) {
    constexpr FourCC kFilterAtom = "pngf"_cc;
    const std::map<std::string, uint32_t> filters{{"none", 0},    {"sub", 1},   {"up", 2},
                                                  {"average", 3}, {"paeth", 4}, {"adaptive", "aflt"_cc}};
    return ChangeSettings(instance, [&](const AtomNode& video) {
        return video.Child(kFilterAtom) ? video.SetU32(kFilterAtom, filters.at(name)) : kBadSelector;
    });
}

// TIFF's byte order, which is also that of the Exif data in a JPEG file.
Result SetLittleEndian(ComponentInstance instance) {
    constexpr FourCC kByteOrderAtom = "tife"_cc;
    return ChangeSettings(instance, [&](const AtomNode& video) {
        return video.Child(kByteOrderAtom) ? video.SetU8(kByteOrderAtom, 1) : kBadSelector;
    });
}

// The codec inside a file that wraps the data of any codec, whose settings say whether to pass data through.
Result SetCodec(ComponentInstance instance, std::string code) {
    constexpr FourCC kNoRecompressAtom = "dntr"_cc;
    code.resize(4, ' ');
    FourCC codecType = 0;
    for (const char c : code) codecType = codecType << 8 | static_cast<uint8_t>(c);
    return ChangeSettings(instance, [&](const AtomNode& video) {
        if (!video.Child(kNoRecompressAtom)) return kBadSelector;
        SpatialSettings spatial;
        TRY(ReadSpatialSettings(video, &spatial));
        spatial.codecType = codecType;
        spatial.codec = kNoComponent;
        return WriteSpatialSettings(video, spatial);
    });
}

// The file, if it holds an ICC profile.
OwnedHandle ReadProfile(const std::string& path) {
    OwnedHandle profile = ReadWholeFile(path);
    bool isProfile = false;
    Check(HostImgProfileQuery(profile, 0, &isProfile), path);
    if (!isProfile) Fail(path, "not an ICC profile", kBadParameter);
    return profile;
}

}  // namespace

void ApplyExportOptions(ComponentInstance instance, const ConvertOptions& options) {
    const auto require = [&](const std::string& option, Result result) {
        const std::string format = "." + ExtensionOf(options.output) + " output";
        if (result == kBadSelector) throw WrongUsage(option + " does not apply to " + format);
        if (result == kBadParameter)
            throw WrongUsage("this value of " + option + " does not apply to " + format);
        Check(result, options.output);
    };
    const auto set = [&](const std::string& option, auto selector, auto... values) {
        require(option, Call(instance, selector, values...));
    };

    if (options.depth) set("--depth", exporter::SetPixelDepth, *options.depth);
    if (options.quality) set("--quality", exporter::SetQuality, *options.quality);
    if (options.targetSize) set("--target-size", exporter::SetTargetSize, *options.targetSize);
    if (options.resolution) {
        const Fixed dotsPerInch = HostFixFromDouble(*options.resolution);
        set("--resolution", exporter::SetResolution, dotsPerInch, dotsPerInch);
    }
    if (options.interlace) set("--interlace", exporter::SetInterlace, 1);
    if (options.filter) require("--filter", SetFilter(instance, *options.filter));
    if (options.compression) {
        // TIFF's values are those of its Compression tag; JP2's say whether the wavelet is reversible.
        const std::map<std::string, uint32_t> values{
            {"none", 1}, {"packbits", 32773}, {"lossless", 0}, {"lossy", 1}};
        const bool isJP2Value = OneOf(*options.compression, "lossless", "lossy");
        if (isJP2Value != (ExtensionOf(options.output) == "jp2"))
            throw WrongUsage("this value of --compression does not apply to ." + ExtensionOf(options.output) +
                             " output");
        set("--compression", exporter::SetCompression, values.at(*options.compression));
    }
    if (options.littleEndian) require("--little-endian", SetLittleEndian(instance));
    if (options.exif) set("--exif", exporter::SetExif, true);
    if (options.thumbnail) set("--thumbnail", exporter::SetThumbnail, true, 0, 0);
    if (options.codec) require("--codec", SetCodec(instance, *options.codec));
    if (options.keepCompressed) set("--keep-compressed", exporter::SetNoRecompress, true);
    if (options.recompress) set("--recompress", exporter::SetNoRecompress, false);
    if (options.profile) set("--profile", exporter::SetColorProfile, ReadProfile(*options.profile).Get());
}

}  // namespace zv::cli
