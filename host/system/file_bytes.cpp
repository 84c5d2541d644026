/*
 * Reads and writes files at explicit offsets, so that no call depends on a position left by
 * another. Both classes read through ReadAt, but ReadableFile takes its size once, at opening,
 * while HandleFile works its size out from its own writes. A failed read shows only as fewer bytes
 * or none, whereas a failed write is remembered and blocks the later ones.
 */
#include "host/system/file_bytes.h"

#include "host/system/text.h"

namespace {

// An offset for ReadFile and WriteFile, which then need no seek first.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED at{};
    // The offset is split into halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Up to `count` bytes at `offset` of a file of `size` bytes open as `handle`.
std::string ReadAt(HANDLE handle, uint64_t size, uint64_t offset, uint32_t count) {
    count = BytesLeft(size, offset, count);
    std::string bytes(count, '\0');
    DWORD read = 0;
    OVERLAPPED at = At(offset);
    if (count == 0 || !ReadFile(handle, bytes.data(), count, &read, &at)) read = 0;
    // Cuts the buffer to what arrived, so a failed read gives an empty string and not zeros.
    bytes.resize(read);
    return bytes;
}

}  // namespace

ReadableFile::ReadableFile(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr)) {
    LARGE_INTEGER size{};
    if (handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

ReadableFile::~ReadableFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

std::string ReadableFile::Read(uint64_t offset, uint32_t count) const { return ReadAt(handle_, size_, offset, count); }

FileIdentity ReadableFile::Identity() const {
    FileIdentity identity;
    if (handle_ != INVALID_HANDLE_VALUE) IdentityOfHandle(handle_, &identity);
    return identity;
}

std::string FileBytes(const std::wstring& path, LONGLONG limit) {
    const ReadableFile file(path);
    if (!file.Open()) return "";
    const uint64_t size = file.Size();
    // The smaller value is chosen in 64 bits, before the cast: a 6 GiB file under the default
    // limit asks for 1 GiB.
    return file.Read(0, static_cast<uint32_t>(size < static_cast<uint64_t>(limit) ? size : static_cast<uint64_t>(limit)));
}

std::string HandleFile::Read(uint64_t offset, uint32_t count) const { return ReadAt(handle_, size_, offset, count); }

bool HandleFile::Write(uint64_t offset, std::string_view bytes) {
    if (failure_ != 0) return false;
    // In pieces a DWORD counts, each checked whole: a short write is a full disk.
    constexpr size_t kPiece = size_t{1} << 30;
    for (size_t done = 0; done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(bytes.size() - done < kPiece ? bytes.size() - done : kPiece);
        DWORD written = 0;
        OVERLAPPED at = At(offset + done);
        if (!WriteFile(handle_, bytes.data() + done, piece, &written, &at)) {
            // failure_ must not stay 0 here, since 0 means that nothing failed; a general write
            // error stands in when the system gives no code.
            failure_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        } else if (written != piece) {
            failure_ = ERROR_DISK_FULL;
        }
        if (failure_ != 0) return false;
        done += piece;
    }
    // Grows only when the write ends past the known end: 100 bytes at 0 and then 4 at 10 leave the
    // size at 100. A write that fails part way does not change it.
    if (offset + bytes.size() > size_) size_ = offset + bytes.size();
    return true;
}
