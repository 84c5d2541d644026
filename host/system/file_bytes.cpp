#include "host/system/file_bytes.h"

#include "host/system/text.h"

ReadableFile::ReadableFile(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr)) {
    LARGE_INTEGER size{};
    if (handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

ReadableFile::~ReadableFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

std::string ReadableFile::Read(uint64_t offset, uint32_t count) const {
    count = BytesLeft(size_, offset, count);
    if (count == 0) return "";
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::string bytes(count, '\0');
    DWORD read = 0;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !ReadFile(handle_, bytes.data(), count, &read, nullptr)) {
        read = 0;
    }
    bytes.resize(read);
    return bytes;
}

std::string FileBytes(const std::wstring& path, LONGLONG limit) {
    const ReadableFile file(path);
    if (!file.Open()) return "";
    const uint64_t size = file.Size();
    return file.Read(0, static_cast<uint32_t>(size < static_cast<uint64_t>(limit) ? size : static_cast<uint64_t>(limit)));
}

bool RewriteFile(const std::wstring& path, const std::string& bytes, std::wstring* error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) && ok;
    if (!ok) *error = L"cannot write " + path + L": " + SystemMessage(GetLastError(), {path});
    return ok;
}
