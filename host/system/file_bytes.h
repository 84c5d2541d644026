// Files as bytes, for the format code's walks and for the outputs the host
// writes through the codecs.
#ifndef QUARVELTON_HOST_FILE_BYTES_H
#define QUARVELTON_HOST_FILE_BYTES_H

#include <windows.h>

#include <stdint.h>

#include <string>

#include "host/format/byte_source.h"
#include "host/system/file_identity.h"

// A file open for reading at any offset, for the walks that look at a few
// bytes here and there.
class ReadableFile : public ByteSource {
   public:
    explicit ReadableFile(const std::wstring& path);
    ~ReadableFile() override;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const override { return size_; }
    std::string Read(uint64_t offset, uint32_t count) const override;
    // The open file's identity; all zeros when the system cannot give it.
    FileIdentity Identity() const;

   private:
    HANDLE handle_;
    uint64_t size_ = 0;
};

// The file's first `limit` bytes (all of a smaller one); empty when it cannot be read.
std::string FileBytes(const std::wstring& path, LONGLONG limit = LONGLONG{1} << 30);

// A file being written through a handle its owner keeps: writes at any
// offset, each checked whole; the first failure is kept, so that one an
// encoder ignores is still seen.
class HandleFile : public WritableFile {
   public:
    explicit HandleFile(HANDLE handle) : handle_(handle) {}
    HandleFile(const HandleFile&) = delete;
    HandleFile& operator=(const HandleFile&) = delete;

    uint64_t Size() const override { return size_; }
    std::string Read(uint64_t offset, uint32_t count) const override;
    bool Write(uint64_t offset, std::string_view bytes) override;

    // The system's error code of the first write that failed; 0 for none.
    DWORD failure() const { return failure_; }

   private:
    HANDLE handle_;
    uint64_t size_ = 0;  // the end of what has been written
    DWORD failure_ = 0;
};

#endif
