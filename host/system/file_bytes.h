// Files as bytes, for the format code's walks and the container edits the
// host makes around the codecs.
#ifndef QUARVELTON_HOST_FILE_BYTES_H
#define QUARVELTON_HOST_FILE_BYTES_H

#include <windows.h>

#include <stdint.h>

#include <string>

#include "host/format/byte_source.h"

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

   private:
    HANDLE handle_;
    uint64_t size_ = 0;
};

// The file's first `limit` bytes (all of a smaller one); empty when it cannot be read.
std::string FileBytes(const std::wstring& path, LONGLONG limit = LONGLONG{1} << 30);

// Writes `bytes` as the whole of `path`, which exists.
bool RewriteFile(const std::wstring& path, const std::string& bytes, std::wstring* error);

#endif
