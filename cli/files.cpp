#include "cli/files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/failure.h"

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
mode_t PermissionsFor(const std::string& path) {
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
      temporary_(FileSpecOf(std::filesystem::path(path_).replace_filename(".zvimage-XXXXXX").string())) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        if (std::signal(number, OnSignal) == SIG_IGN) std::signal(number, SIG_IGN);
    }
    const int descriptor = mkstemp(temporary_.path.data());
    if (descriptor < 0) Fail(path_, std::strerror(errno), kIOFailed);
    pendingFile = temporary_.path.data();
    close(descriptor);
}

OutputFile::~OutputFile() {
    RemovePendingFile();
}

void OutputFile::Commit() {
    chmod(temporary_.path.data(), PermissionsFor(path_));  // not every file system has permissions
    if (std::rename(temporary_.path.data(), path_.c_str()) != 0) Fail(path_, std::strerror(errno), kIOFailed);
    pendingFile = nullptr;
}

}  // namespace zv::cli
