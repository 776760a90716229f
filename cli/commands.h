// The subcommands. Each throws WorkFailed or WrongUsage, and is otherwise silent but for what it is asked to
// print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zv::cli {

struct ConvertOptions {
    std::string input;
    std::string output;
    // For a .pcd input this is the resolution, from 1 to 5, and 3 when unset. For other inputs it
    // goes to the importer's SetImageIndex, and unset leaves that call out.
    std::optional<uint32_t> image;
    std::optional<double> scale;
    // Unset lets the conversion keep 16-bit samples or choose a depth itself; a given value rules
    // out both.
    std::optional<uint32_t> depth;
    std::optional<uint32_t> quality;
    std::optional<uint32_t> targetSize;
    std::optional<double> resolution;
    bool interlace = false;
    std::optional<std::string> filter;
    std::optional<std::string> compression;
    bool littleEndian = false;
    bool exif = false;
    bool thumbnail = false;
    // This and recompress write the same exporter setting. recompress is applied second, so it
    // wins if both are set.
    bool keepCompressed = false;
    bool recompress = false;
    std::optional<std::string> profile;
    std::optional<std::string> codec;
};

struct TextOptions {
    std::string input;
    std::string output;
    std::string stamps = "none";
    std::optional<uint32_t> timeScale;
};

struct FrameOptions {
    std::string input;
    std::string output;
};

void Convert(const ConvertOptions& options);
void ConvertText(const TextOptions& options);
void ConvertFrame(const FrameOptions& options);
void PrintInfo(const std::string& path, std::optional<uint32_t> image);
void PrintComponents();

}  // namespace zv::cli
