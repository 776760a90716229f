#include "cli/files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/failure.h"
#include "host/client.h"

namespace zv::cli {
namespace {

std::atomic<const char*> pendingFile = nullptr;

void RemovePendingFile() {
    if (const char* path = pendingFile.exchange(nullptr)) unlink(path);
}

void OnSignal(int number) {
    RemovePendingFile();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Those of the file that is replaced, or those that a new file would get.
mode_t PermissionsFor(const std::filesystem::path& path) {
    if (struct stat status{}; stat(path.c_str(), &status) == 0) return status.st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FileSpec FileSpecOf(const std::string& path) {
    FileSpec file;
    Check(HostFileSpecFromPath(path, &file), path);
    return file;
}

// The file that a path names at the end of its symbolic links, which is written through them, not in their
// place. A link may name a file that is yet to be made.
std::filesystem::path FileBehindLinks(const std::string& path) {
    constexpr int kMostLinks = 40;  // the system's own limit
    std::filesystem::path file = path;
    for (int links = 0; links < kMostLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(file, error)) return file;
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) Check(HostResultOfSystemError(error.value()), path);
        file = file.parent_path() / target;  // an absolute target replaces the folder
    }
    Check(HostResultOfSystemError(ELOOP), path);
    return file;
}

// An existing file that the user may not write is not the user's to replace.
void CheckMayReplace(const std::filesystem::path& file, const std::string& path) {
    if (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0)
        Check(HostResultOfSystemError(errno), path);
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& character : extension)
        character = static_cast<char>(std::tolower(static_cast<uint8_t>(character)));
    return extension.erase(0, 1);
}

OwnedHandle AliasOf(const std::string& path) {
    OwnedHandle alias;
    Check(HostAliasFromFile(FileSpecOf(path), alias.Out()), path);
    return alias;
}

OwnedHandle ReadWholeFile(const std::string& path) {
    OwnedInstance handler;
    OwnedHandle contents;
    uint32_t size = 0;
    Check(HostDataRefOpenHandler(AliasOf(path), kAliasRef, handler.Out()), path);
    Check(Call(handler, data_handler::OpenRead), path);
    Check(Call(handler, data_handler::GetDataSize, &size), path);
    Check(HostMemNewBlock(size, contents.Out()), path);
    Check(Call(handler, data_handler::ReadAt, contents->data, 0, size), path);
    return contents;
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      file_(FileBehindLinks(path_)),
      temporary_(FileSpecOf(std::filesystem::path(file_).replace_filename(".zvimage-XXXXXX").string())) {
    CheckMayReplace(file_, path_);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        if (std::signal(number, OnSignal) == SIG_IGN) std::signal(number, SIG_IGN);
    }
    const int descriptor = mkstemp(temporary_.path.data());
    if (descriptor < 0) Check(HostResultOfSystemError(errno), path_);
    pendingFile = temporary_.path.data();
    close(descriptor);
}

OutputFile::~OutputFile() {
    RemovePendingFile();
}

void OutputFile::Commit() {
    chmod(temporary_.path.data(), PermissionsFor(file_));  // not every file system has permissions
    if (std::rename(temporary_.path.data(), file_.c_str()) != 0) Check(HostResultOfSystemError(errno), path_);
    pendingFile = nullptr;
}

}  // namespace zv::cli
