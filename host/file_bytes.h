// Files as bytes, for the checks and the container edits the host makes
// around the codecs.
#ifndef QUARVELTON_HOST_FILE_BYTES_H
#define QUARVELTON_HOST_FILE_BYTES_H

#include <windows.h>

#include <stdint.h>

#include <string>

// A file open for reading at any offset, for the structure checks that look
// at a few bytes here and there.
class ReadableFile {
   public:
    explicit ReadableFile(const std::wstring& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const;
    // `count` bytes at `offset`; fewer at the end of the file, none when it cannot be read.
    std::string Read(uint64_t offset, DWORD count) const;

   private:
    HANDLE handle_;
};

// The file's first `limit` bytes (all of a smaller one); empty when it cannot be read.
std::string FileBytes(const std::wstring& path, LONGLONG limit = LONGLONG{1} << 30);

// `count` bytes of the file from `offset` (fewer at its end).
std::string FileBytesAt(const std::wstring& path, uint64_t offset, uint32_t count);

// Writes `bytes` as the whole of `path`, which exists.
bool RewriteFile(const std::wstring& path, const std::string& bytes, std::wstring* error);

#endif
