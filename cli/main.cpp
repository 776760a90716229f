// zvimage: a thin client that runs the components.
#include <cstdio>
#include <filesystem>

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/formats.h"
#include "frame/host/image_desc.h"
#include "host/client.h"

namespace zv::cli {
namespace {

// Scripts can tell failed work (1) from a mistake on the command line (2).
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The library lies in the folder `lib` beside the command's own.
void LoadLibrary() {
    // The help footer and a subcommand can both ask for the library. The flag is set before the
    // load is tried, so a later call returns at once, even after a failure.
    static bool isLoaded = false;
    if (std::exchange(isLoaded, true)) return;
    // The link /proc/self/exe gives the command's real place, whatever the working directory. From
    // /opt/zv/bin/zvimage the two steps up lead to /opt/zv, and so to /opt/zv/lib/libzvimage.so.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    std::string problem;
    if (HostLoadLibrary(folder / "lib/libzvimage.so", &problem) != kOk) throw WorkFailed(problem);
}

// The help's last lines, which only the components can tell.
std::string HelpFooter() {
    // A library that does not load turns into a line of the footer, so the rest of the help still
    // appears.
    try {
        LoadLibrary();
        return ExtensionsText();
    } catch (const std::exception& problem) {
        return std::string("The extensions are not known: ") + problem.what() + "\n";
    }
}

// Runs `work` when the subcommand is given, with the library loaded.
template <class Work>
CLI::App& AddCommand(CLI::App& app, const char* name, const char* description, Work work) {
    // The parser runs the callback inside app.parse, so whatever `work` throws comes out of that
    // call and reaches the handlers in Run. The callback keeps its own copy of `work`, but the
    // options that `work` refers to must outlive the parse.
    return *app.add_subcommand(name, description)->callback([work] {
        LoadLibrary();
        work();
    });
}

// A number on the scale of JPEG programs, or one of the components' levels.
uint32_t QualityOf(const std::string& value) {
    const std::pair<const char*, uint32_t> levels[] = {{"low", kLowQuality},
                                                       {"normal", kNormalQuality},
                                                       {"high", kHighQuality},
                                                       {"max", kMaxQuality},
                                                       {"lossless", kLosslessQuality}};
    for (const auto& [name, quality] : levels) {
        if (value == name) return quality;
    }
    size_t used = 0;
    // This value stays when stoi throws, for text without a number or for one too large, and the
    // range check below then refuses it.
    int scale = -1;
    try {
        scale = std::stoi(value, &used);
    } catch (const std::logic_error&) {
    }
    // Comparing the length used refuses trailing text: "75x" uses two characters of three. An
    // empty value passes that comparison, but its scale is still -1.
    if (used != value.size() || scale < 0 || scale > 100)
        throw CLI::ValidationError("--quality", "give 0 to 100, low, normal, high, max or lossless");
    return QualityOfScale(static_cast<uint32_t>(scale));
}

// Without the option `image` stays empty, and PrintInfo hands it on to OpenImporter that way. The
// empty description keeps the range out of the help text.
void AddImageOption(CLI::App& command, std::optional<uint32_t>& image) {
    command.add_option("--image", image, "The page, layer or level to read, from 1")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 30).description(""));
}

// The callback and the options hold references into `options`, which the parser fills later, so
// the object must live until app.parse returns.
void AddConvert(CLI::App& app, ConvertOptions& options) {
    CLI::App& command =
        AddCommand(app, "convert", "Convert an image to the format that OUT's extension names",
                   [&] { Convert(options); });
    command.add_option("IN", options.input, "The image file to read")->required()->type_name("");
    command.add_option("OUT", options.output, "The image file to write")->required()->type_name("");
    AddImageOption(command, options.image);
    command.add_option("--scale", options.scale, "Scale the image by this factor")
        ->type_name("F")
        ->check(CLI::Range(0.0001, 1000.0).description(""));
    command
        .add_option("--depth", options.depth,
                    "1, 2, 4, 8 indexed; 16, 24 RGB; 32 with alpha; 33, 34, 36, 40 grey")
        ->type_name("D");
    // The text is turned into a level during the parse. QualityOf reports a bad value as a
    // ValidationError, which is a ParseError, so it ends with the usage status.
    command
        .add_option_function<std::string>(
            "--quality", [&](const std::string& value) { options.quality = QualityOf(value); },
            "The quality of lossy compression: 0 to 100 as JPEG programs take it, or a level. The "
            "components' "
            "scale is 0 to 1024: low 256, normal 512 (75 here), high 768 (90), max 1023 (100), lossless "
            "1024; straight lines lie between, and 0 is 0")
        ->type_name("0..100|low|normal|high|max|lossless");
    command
        .add_option("--target-size", options.targetSize, "Lower the quality until the data fits this size")
        ->type_name("BYTES");
    command.add_option("--resolution", options.resolution, "The resolution to record")
        ->type_name("DPI")
        ->check(CLI::Range(0.01, 32767.0).description(""));
    command.add_flag("--interlace", options.interlace, "Interlace the image (PNG)");
    command.add_option("--filter", options.filter, "The row filter (PNG)")
        ->type_name("NAME")
        ->check(CLI::IsMember({"none", "sub", "up", "average", "paeth", "adaptive"}));
    command
        .add_option(
            "--compression", options.compression,
            "The compression: none or packbits (TIFF, PackBits at 8 bits a sample), lossless or lossy (JP2)")
        ->type_name("NAME")
        ->check(CLI::IsMember({"none", "packbits", "lossless", "lossy"}));
    command.add_flag("--little-endian", options.littleEndian,
                     "Write the bytes little-endian (TIFF, and the Exif data of JPEG)");
    command.add_flag("--exif", options.exif, "Write the Exif and GPS metadata (TIFF, JPEG)");
    command.add_flag("--thumbnail", options.thumbnail, "Add a thumbnail (TIFF; JPEG with --exif)");
    CLI::Option* keep = command.add_flag("--keep-compressed", options.keepCompressed,
                                         "Keep the input's compressed data if possible");
    // Giving this flag together with --keep-compressed is a parse error.
    command.add_flag("--recompress", options.recompress, "Always compress afresh")->excludes(keep);
    command
        .add_option(
            "--codec", options.codec,
            "The codec inside a PICT or zvif file; compressed input passes through unless --recompress")
        ->type_name("CODE")
        ->check(CLI::Validator(
            [](const std::string& code) {
                // An empty answer from a validator means that the value is accepted. Just the
                // length is looked at here, not whether such a codec exists.
                return code.empty() || code.size() > 4 ? "a code of 1 to 4 characters" : "";
            },
            "", ""));
    command.add_option("--profile", options.profile, "An ICC profile to embed in place of the input's")
        ->type_name("FILE");
}

// Filled by the parser and read by the callback of `info`; it lives in Run beside the other
// commands' options.
struct InfoOptions {
    std::string file;
    std::optional<uint32_t> image;
};

void AddInfo(CLI::App& app, InfoOptions& options) {
    CLI::App& command =
        AddCommand(app, "info", "Describe an image", [&] { PrintInfo(options.file, options.image); });
    command.add_option("FILE", options.file, "The image file to describe")->required()->type_name("");
    AddImageOption(command, options.image);
}

void AddText(CLI::App& app, TextOptions& options) {
    CLI::App& command = AddCommand(app, "text", "Read a text file into a text track and write the track out",
                                   [&] { ConvertText(options); });
    command.add_option("IN", options.input, "The text or text descriptor to read")->required()->type_name("");
    command.add_option("OUT", options.output, "The text file to write")->required()->type_name("");
    // StampMode takes every word but "absolute" and "relative" for plain lines, so a misspelt mode
    // has to be stopped here.
    command
        .add_option("--stamps", options.stamps,
                    "Plain lines (none), or a descriptor with absolute or relative time stamps")
        ->type_name("MODE")
        ->check(CLI::IsMember({"none", "absolute", "relative"}));
    // When this is not given, ConvertText leaves the exporter's time scale alone.
    command.add_option("--time-scale", options.timeScale, "The units a second of the written stamps")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 30).description(""));
}

void AddFrame(CLI::App& app, FrameOptions& options) {
    CLI::App& command = AddCommand(app, "frame", "Read a picture into a video track and write its frame out",
                                   [&] { ConvertFrame(options); });
    command.add_option("IN", options.input, "The picture file to read")->required()->type_name("");
    // The extension is not checked during the parse of this option: ConvertFrame does that first
    // of all, and its WrongUsage gives the same status as a parse error.
    command.add_option("OUT", options.output, "The .bmp, .pct or .pict file to write")
        ->required()
        ->type_name("");
}

// A first word that names no subcommand is a misspelt one, though the parser would say that none is given.
void CheckSubcommand(CLI::App& app, int argc, char** argv) {
    // No argument at all, or a leading option such as --help, is left to the parser.
    if (argc < 2 || argv[1][0] == '-') return;
    std::string names;
    // With a filter the call gives the subcommands that are defined; without one it would give
    // those already parsed, which are none at this point.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == argv[1]) return;
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    throw WrongUsage(std::string(argv[1]) + ": not a subcommand; give one of " + names);
}

// Hands the status back, so that a handler can report and return in one statement.
int Complain(const std::exception& problem, int status) {
    std::fprintf(stderr, "zvimage: %s%s\n", problem.what(),
                 status == kExitUsage ? " (see zvimage --help)" : "");
    return status;
}

int Run(int argc, char** argv) {
    CLI::App app("Runs the image components of the Zarvenite library.", "zvimage");
    app.require_subcommand(1);
    // The function itself is passed, not its text, so its work is done when help is wanted and not
    // on every run.
    app.footer(HelpFooter);
    // The four options objects are locals of this function because the callbacks refer to them
    // while app.parse runs below.
    ConvertOptions convert;
    InfoOptions info;
    AddConvert(app, convert);
    AddInfo(app, info);
    TextOptions text;
    AddText(app, text);
    FrameOptions frame;
    AddFrame(app, frame);
    AddCommand(app, "components", "List the library's components: name, type, subtype, version",
               PrintComponents);

    try {
        // This check stands inside the try block, so that its WrongUsage is reported like the
        // parser's own errors. It must come before the parse, whose message would hide the
        // misspelt word.
        CheckSubcommand(app, argc, argv);
        // The subcommand's whole work happens within this call, through its callback.
        app.parse(argc, argv);
        return 0;
    } catch (const CLI::Success& request) {
        // A request for help arrives as a CLI::Success, which is itself a ParseError, so this
        // handler has to stand before the next one. Printing is left to app.exit, which returns 0
        // for it.
        return app.exit(request);
    } catch (const CLI::ParseError& problem) {
        return Complain(problem, kExitUsage);
    } catch (const WrongUsage& problem) {
        return Complain(problem, kExitUsage);
    } catch (const std::exception& problem) {
        // The widest handler comes last; placed earlier it would take usage errors too and give
        // them the status of failed work.
        return Complain(problem, kExitFailed);
    }
}

}  // namespace
}  // namespace zv::cli

int main(int argc, char** argv) {
    try {
        return zv::cli::Run(argc, argv);
    } catch (const std::exception& problem) {  // from setting up the options, or out of memory
        return zv::cli::Complain(problem, zv::cli::kExitFailed);
    }
}
