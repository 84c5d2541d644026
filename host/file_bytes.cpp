/*
 * Reads a file's start or a range of it, and rewrites a file in place. Each function opens and
 * closes its own handle, so no state passes between calls. The reads give an empty string on
 * failure, just as they do for an empty file, while the rewrite returns false and sets a message.
 */
#include "host/file_bytes.h"

#include "host/text.h"

std::string FileBytes(const std::wstring& path, LONGLONG limit) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    LARGE_INTEGER size{};
    std::string bytes;
    if (GetFileSizeEx(file, &size)) {
        bytes.resize(static_cast<size_t>(size.QuadPart < limit ? size.QuadPart : limit));
        DWORD read = 0;
        // A failed read counts as zero bytes, so the resize below leaves no zero fill that could
        // pass for file content.
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}

std::string FileBytesAt(const std::wstring& path, uint64_t offset, uint32_t count) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::string bytes(count, '\0');
    DWORD read = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, bytes.data(), count, &read, nullptr)) read = 0;
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

bool RewriteFile(const std::wstring& path, const std::string& bytes, std::wstring* error) {
    // Opening fails when the file is missing and empties an existing one before anything is
    // written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // CloseHandle stands left of the && so that it runs even after a failed write.
    if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) && ok;
    if (!ok) *error = L"cannot write " + path + L": " + SystemMessage(GetLastError(), {path});
    return ok;
}
