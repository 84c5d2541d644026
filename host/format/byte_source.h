// The bytes of a file as the format code reads them: a size and reads at any
// offset, from a file on disk (the host's own reader) or from memory (a file
// the host has written, the tests' fixtures, the fuzzers' inputs). The format
// code includes no platform header, so it builds and is tested anywhere.
#ifndef QUARVELTON_HOST_FORMAT_BYTE_SOURCE_H
#define QUARVELTON_HOST_FORMAT_BYTE_SOURCE_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <string_view>

class ByteSource {
   public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to `count` bytes at `offset`: fewer at the end, none past it or when
    // they cannot be read. A count larger than what is left is never
    // allocated, so a length field of 2^32 - 1 costs nothing.
    virtual std::string Read(uint64_t offset, uint32_t count) const = 0;
};

// What is left of `size` bytes after `offset`, capped at `count`.
inline uint32_t BytesLeft(uint64_t size, uint64_t offset, uint32_t count) {
    if (offset >= size) return 0;
    return size - offset < count ? static_cast<uint32_t>(size - offset) : count;
}

// Bytes held in memory; they must outlive it.
class MemoryBytes : public ByteSource {
   public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    std::string Read(uint64_t offset, uint32_t count) const override {
        const uint32_t n = BytesLeft(bytes_.size(), offset, count);
        return n == 0 ? std::string() : std::string(bytes_.substr(static_cast<size_t>(offset), n));
    }

   private:
    std::string_view bytes_;
};

// A file being written: the writes of an encoder, at any offset, and what
// has been written read back.
class WritableFile : public ByteSource {
   public:
    // False when the bytes could not all be written.
    virtual bool Write(uint64_t offset, std::string_view bytes) = 0;
};

// A file written into memory, as the tests and the fuzzer write one.
class MemoryFile : public WritableFile {
   public:
    uint64_t Size() const override { return bytes.size(); }
    std::string Read(uint64_t offset, uint32_t count) const override { return MemoryBytes(bytes).Read(offset, count); }
    bool Write(uint64_t offset, std::string_view data) override {
        if (offset + data.size() > bytes.size()) bytes.resize(static_cast<size_t>(offset + data.size()), '\0');
        bytes.replace(static_cast<size_t>(offset), data.size(), data);
        return true;
    }

    std::string bytes;
};

// A source read byte by byte through a window of it, for the walks that step
// over many small blocks (a GIF's sub-blocks, a JPEG's image data) without a
// read for each.
class ByteCursor {
   public:
    explicit ByteCursor(const ByteSource& source) : source_(source), size_(source.Size()) {}
    uint64_t size() const { return size_; }
    // The byte at `at`; -1 past the end.
    int At(uint64_t at) {
        if (at >= size_) return -1;
        if (at < start_ || at >= start_ + window_.size()) {
            start_ = at;
            window_ = source_.Read(at, kWindow);
            if (window_.empty()) return -1;
        }
        return static_cast<uint8_t>(window_[static_cast<size_t>(at - start_)]);
    }
    // The first `value` byte at or after `at` (within the file); size() when none.
    uint64_t Find(uint64_t at, uint8_t value) {
        while (at < size_) {
            if (At(at) < 0) return size_;
            const size_t offset = static_cast<size_t>(at - start_);
            const void* found = memchr(window_.data() + offset, value, window_.size() - offset);
            if (found != nullptr) return start_ + (static_cast<const char*>(found) - window_.data());
            at = start_ + window_.size();
        }
        return size_;
    }

   private:
    static constexpr uint32_t kWindow = 1u << 16;
    const ByteSource& source_;
    uint64_t size_;
    uint64_t start_ = 0;
    std::string window_;
};

#endif
