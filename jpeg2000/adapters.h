// The adapters between the codec kit and compressed data held in memory, and the collectors of the kit's
// messages. The kit reads through a source, writes through a target and reports through a collector; the
// layer in kit.cpp connects them to it.
#pragma once

#include <cstdint>
#include <string>

namespace zv::jp2 {

// Compressed data that the kit reads.
class compressed_source {
public:
    enum Capability { kSequential = 1, kSeekable = 2 };

    virtual ~compressed_source() = default;
    virtual bool Close() { return true; }
    virtual int Capabilities() const = 0;
    // Fewer bytes than asked at the end of the data, 0 past it.
    virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
    virtual bool Seek(int64_t) { return false; }
    virtual int64_t Size() const = 0;
};

// Bytes held in memory, read from a position that the kind of source moves.
class memory_source : public compressed_source {
public:
    int Capabilities() const override { return kSequential | kSeekable; }
    int32_t Read(uint8_t* buffer, int32_t count) override;
    int64_t Size() const override { return size_; }

protected:
    memory_source(const uint8_t* data, int64_t size) : data_(data), size_(data ? size : 0) {}

    const uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// A raw code-stream held in memory, read with random access.
class jp2c_mem_source : public memory_source {
public:
    jp2c_mem_source(const uint8_t* data, int64_t size) : memory_source(data, size) {}

    // A position past the end becomes the last byte.
    bool Seek(int64_t offset) override;

private:
    int64_t origin_ = 0;
};

// A JP2 file held in memory. The kit reads it front to back, but looks ahead at tile parts and comes back.
class kdm_simple_mem_source : public memory_source {
public:
    kdm_simple_mem_source(const uint8_t* data, int32_t size) : memory_source(data, size) {}

    // A position past the end is refused.
    bool Seek(int64_t offset) override;
};

// The output buffer of a compression. The kit may go back over what it wrote to fill in a box length; nothing
// is ever written past the buffer's end, and such a write fails.
class kdm_simple_mem_target {
public:
    kdm_simple_mem_target(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
    virtual ~kdm_simple_mem_target() = default;

    virtual bool Close() { return true; }
    virtual bool Write(const uint8_t* bytes, size_t count);
    // Moves the write position, within the buffer; bytes skipped over count as written.
    virtual bool Seek(size_t position);
    bool Skip(size_t count) { return Seek(next_ + count); }

    // The bytes written so far: the size of the output.
    size_t mCmpCount() const { return written_; }
    size_t Position() const { return next_; }

private:
    uint8_t* buffer_;
    size_t capacity_;
    size_t next_ = 0;
    size_t written_ = 0;
};

// Keeps the text of the kit's current message and shows nothing; the end of a message empties it.
class kd_message_collector {
public:
    kd_message_collector();
    virtual ~kd_message_collector() = default;

    virtual void PutText(const char* text);
    virtual void Flush(bool endOfMessage);

    const std::string& Text() const { return text_; }
    size_t Capacity() const { return capacity_; }

private:
    std::string text_;
    size_t capacity_ = 10;
};

// The two that the kit reports to: one for warnings, one for errors.
class kd_core_message_collector : public kd_message_collector {};

kd_core_message_collector& WarningCollector();
kd_core_message_collector& ErrorCollector();

}  // namespace zv::jp2
