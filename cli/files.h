#pragma once

#include <filesystem>
#include <string>

#include "frame/host/data.h"
#include "frame/owners.h"

namespace zv::cli {

// In lower case, without the dot.
std::string ExtensionOf(const std::string& path);

OwnedHandle AliasOf(const std::string& path);
OwnedHandle ReadWholeFile(const std::string& path);

// A temporary file beside the output, which takes the output's name on Commit and is removed otherwise, also
// when a signal ends the process. So a failure leaves no file and harms none. An output that is a symbolic
// link is written through it; an existing one keeps its permissions, and one that the user may not write is
// refused.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const FileSpec& Spec() const { return temporary_; }
    void Commit();

private:
    std::string path_;
    std::filesystem::path file_;  // behind any links
    FileSpec temporary_;
};

}  // namespace zv::cli
