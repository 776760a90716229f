// The data handler for aliases. Files here have no type or creator, so SetTypeCode goes unanswered.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "host/client.h"
#include "host/components/built_in.h"
#include "host/test_controls.h"

namespace zv {

// Numbers that are not named here become kIOFailed. That includes EEXIST, which MakeFileWithFlags
// meets when it may not replace a file.
Result HostResultOfSystemError(int number) {
    if (OneOf(number, ENOENT, ENOTDIR)) return kFileNotFound;
    if (OneOf(number, EACCES, EPERM, EROFS)) return kNoPermission;
    if (OneOf(number, ENOSPC, EDQUOT, EFBIG)) return kDiskFull;
    return number == EISDIR ? kNotAFile : kIOFailed;
}

namespace host {
namespace {

// Reads errno, so it must follow the failed call before another call can change it.
Result LastSystemError() {
    return HostResultOfSystemError(errno);
}

// Owns one file descriptor, with -1 for none. It cannot be copied, since two owners would close
// the same number twice.
class Descriptor {
public:
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Ignore(Close()); }

    // Only a regular file is opened: a pipe or a device could block for ever, or never end.
    Result Open(const FileSpec& file, int flags) {
        Ignore(Close());
        struct stat status {};
        // A failed stat is no error yet: with O_CREAT the file may still be made, and otherwise
        // open fails too and sets errno to the reason.
        if (stat(file.path.data(), &status) == 0 && !S_ISREG(status.st_mode)) return kNotAFile;
        // O_NONBLOCK keeps open itself from waiting if a pipe takes the path after the check
        // above. The mode counts only when O_CREAT makes the file.
        number_ = open(file.path.data(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
        return IsOpen() ? kOk : LastSystemError();
    }

    // The number is cleared before the result is known, so a failed close is not repeated on a
    // number that may by then belong to another file. Closing twice is harmless.
    Result Close() { return !IsOpen() || close(std::exchange(number_, -1)) == 0 ? kOk : LastSystemError(); }

    bool IsOpen() const { return number_ >= 0; }
    int Number() const { return number_; }

private:
    int number_ = -1;
};

struct FileHandler : ComponentStorageHeader {
    FileSpec file;
    Descriptor reading;
    Descriptor writing;
};

// Both sides are closed first, or they would go on serving the old file. Only the writing side's
// failure is reported, as it can mean lost data. With a missing file the path is kept all the
// same, so MakeFileWithFlags can create it afterwards.
Result SetReference(FileHandler& self, Handle alias) {
    Ignore(self.reading.Close());
    TRY(self.writing.Close());
    TRY(HostAliasResolve(alias, &self.file));
    return access(self.file.path.data(), F_OK) == 0 ? kOk : kUnresolvedDataRef;
}

Result OpenRead(FileHandler& self) {
    return self.reading.Open(self.file, O_RDONLY);
}

Result CloseRead(FileHandler& self) {
    return self.reading.Close();
}

Result OpenWrite(FileHandler& self) {
    // Neither creates nor truncates: the old contents stay until they are overwritten or
    // SetDataSize cuts them.
    return self.writing.Open(self.file, O_WRONLY);
}

Result CloseWrite(FileHandler& self) {
    TRY(self.writing.Close());
    // The test failure comes after the real close, so the descriptor is released either way.
    return HostTestControls().failedWrite.Strikes() ? kIOFailed : kOk;
}

Result MakeFileWithFlags(FileHandler& self, FourCC, bool replace, uint32_t) {
    // The temporary Descriptor closes the new file at once, so writing to it still needs
    // OpenWrite.
    return Descriptor().Open(self.file, O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL));
}

// Offsets have 32 bits, so the data of a larger file ends there.
Result GetDataSize(FileHandler& self, uint32_t& size) {
    struct stat status {};
    // Either side will do for the size, so a handler that is open only for writing can answer too.
    const Descriptor& open = self.reading.IsOpen() ? self.reading : self.writing;
    if (fstat(open.Number(), &status) != 0) return LastSystemError();
    size = std::min<off_t>(status.st_size, UINT32_MAX);
    return kOk;
}

Result SetDataSize(FileHandler& self, uint32_t size) {
    return ftruncate(self.writing.Number(), size) == 0 ? kOk : LastSystemError();
}

// Repeats pread or pwrite until all is done.
Result Transfer(auto transfer, const Descriptor& file, auto* bytes, off_t offset, size_t size) {
    // A call may move fewer bytes than asked. With 10 wanted and 6 moved, the next round asks for
    // 4 at an offset 6 higher. A size of 0 succeeds without touching the file.
    while (size > 0) {
        const ssize_t count = transfer(file.Number(), bytes, size, offset);
        // The end of the file came before the full size; the bytes read so far are already in the
        // buffer.
        if (count == 0) return kEndOfData;
        // A signal interrupted the call before it moved anything, so the same request is made
        // again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return LastSystemError();
        bytes += count;
        offset += count;
        size -= count;
    }
    return kOk;
}

Result ReadAt(FileHandler& self, uint8_t* buffer, uint32_t offset, uint32_t size) {
    if (HostTestControls().failedRead.Strikes()) return kIOFailed;
    return Transfer(pread, self.reading, buffer, offset, size);
}

Result WriteAt(FileHandler& self, const uint8_t* data, uint32_t offset, uint32_t size) {
    if (HostTestControls().failedWrite.Strikes()) return kIOFailed;
    return Transfer(pwrite, self.writing, data, offset, size);
}

// clang-format off
using Table = SelectorTable<FileHandler, 0x10000,
    On<data_handler::OpenWrite, OpenWrite>,
    On<data_handler::CloseWrite, CloseWrite>,
    On<data_handler::OpenRead, OpenRead>,
    On<data_handler::CloseRead, CloseRead>,
    On<data_handler::SetReference, SetReference>,
    On<data_handler::ReadAt, ReadAt>,
    On<data_handler::GetDataSize, GetDataSize>,
    On<data_handler::WriteAt, WriteAt>,
    On<data_handler::SetDataSize, SetDataSize>,
    On<data_handler::MakeFileWithFlags, MakeFileWithFlags>>;
// clang-format on

}  // namespace

// The storage is the instance's FileHandler, and the table picks the function by the record's
// selector.
Result DispatchFileHandler(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace host
}  // namespace zv
