#include "host/convert/temporary_output.h"

#include <windows.h>

#include "host/system/paths.h"
#include "host/system/text.h"

namespace {

// Wine, where access lists map onto Unix mode bits with a loss (a file of
// mode 600 given its own list back becomes 770), and ReplaceFileW leaves a
// moment with no file at all.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Gives the new file the attributes (hidden, system, archive, not indexed)
// of the one it replaces.
void CarryOverAttributes(const std::wstring& from, const std::wstring& to) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(to.c_str(), attributes & kept);
}

}  // namespace

namespace {

// The names a temporary of `out` takes, in the order they are tried.
constexpr int kTemporaryNames = 100;
std::wstring TemporaryName(const std::wstring& out, int attempt) {
    return LongPath(out + L".partial" + (attempt == 0 ? L"" : L"-" + std::to_wstring(attempt)));
}

// Removes `path` when it is a temporary of ours that nothing has open.
bool RemoveIfStale(const std::wstring& path, const FormatInfo& format) {
    // Opened with no sharing: this fails while a run (ours or another)
    // still writes it, and no one else can open it until it is closed.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string head(16, '\0');
    DWORD read = 0;
    const bool readable = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr) != 0;
    CloseHandle(file);
    head.resize(read);
    // Killed before its encoder wrote anything, or after it began OUT's format.
    const bool ours = readable && (read == 0 || FormatOfSignature(head) == &format);
    return ours && DeleteFileW(path.c_str()) != 0;
}

}  // namespace

void RemoveStaleTemporaries(const std::wstring& out, const FormatInfo& format) {
    // The names are taken in order, so the first free one ends them.
    for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
        const std::wstring candidate = TemporaryName(out, attempt);
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) break;
        RemoveIfStale(candidate, format);
    }
}

std::wstring TemporaryOutput::WriteFailure(DWORD code) const {
    return L"cannot write " + out_ + L": " + SystemMessage(code, {out_});
}

bool TemporaryOutput::Create(std::wstring* error) {
    RemoveStaleTemporaries(out_, *format_);  // those a killed run left go first
    for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
        const std::wstring candidate = TemporaryName(out_, attempt);
        // No sharing: a stale-file check of another run cannot take it.
        handle_ = CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE) {
            path_ = candidate;
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            *error = WriteFailure(code);
            return false;
        }
    }
    *error = L"cannot write " + out_ + L": the " + std::to_wstring(kTemporaryNames) +
             L" names for its temporary file beside it are all held by other runs";
    return false;
}

bool TemporaryOutput::Close(bool flush, std::wstring* error) {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool flushed = !flush || FlushFileBuffers(handle_) != 0;
    const DWORD code = flushed ? 0 : GetLastError();
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    if (flushed && closed) return true;
    *error = WriteFailure(flushed ? GetLastError() : code);
    return false;
}

bool TemporaryOutput::Commit(bool replaces, std::wstring* error) {
    const std::wstring out = LongPath(out_);
    bool done;
    if (replaces && !RunningUnderWine()) {
        // Windows' own way: the new file takes the old one's attributes,
        // access list and other properties, and its name in one step.
        done = ReplaceFileW(out.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    } else {
        if (replaces) CarryOverAttributes(out, path_);
        done = MoveFileExW(path_.c_str(), out.c_str(), replaces ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
    }
    if (done) {
        path_.clear();
        return true;
    }
    *error = WriteFailure(GetLastError());
    return false;
}

void TemporaryOutput::Discard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!path_.empty()) DeleteFileW(path_.c_str());
    path_.clear();
}

bool DiskIsFull(const std::wstring& path) {
    const std::wstring full = LongPath(path);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(FolderOf(full).c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    return available.QuadPart < (ULONGLONG{1} << 20);
}
