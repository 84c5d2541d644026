/*
 * Creates an output under a spare name beside its target, then either renames it into place or
 * deletes it. The stored path ties the steps together: it is set once a file has been created,
 * cleared by a successful rename, and while it is not empty the file is still to be removed.
 * Create comes before Commit, and Discard may follow either.
 */
#include "host/temporary_output.h"

#include <windows.h>

#include <vector>

#include "host/paths.h"
#include "host/text.h"

namespace {

// Gives the new file what the one it replaces has: its attributes (hidden,
// system, archive, not indexed) and its access control list, so that a
// replaced file stays as private or as shared as it was.
void CarryOverFileProperties(const std::wstring& from, const std::wstring& to) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(to.c_str(), attributes & kept);
    DWORD needed = 0;
    // This call has no buffer and serves only to fetch the size. If it stays 0, the descriptor
    // could not be read and the new file keeps its own access list.
    GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return;
    std::vector<uint8_t> security(needed);
    if (GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, security.data(), needed, &needed)) {
        SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, security.data());
    }
}

std::wstring Mentioning(std::wstring text, const std::wstring& temporary, const std::wstring& out) {
    if (temporary.empty()) return text;
    const std::wstring plain = temporary.rfind(L"\\\\?\\", 0) == 0 ? temporary.substr(4) : temporary;
    for (const std::wstring& name : {temporary, plain}) {
        // The search resumes after the inserted name, so replaced text is not scanned again.
        for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + out.size())) {
            text.replace(at, name.size(), out);
        }
    }
    return text;
}

}  // namespace

bool TemporaryOutput::Create(const std::function<bool(const std::wstring& path, std::wstring* error)>& create,
                             std::wstring* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Attempt 0 tries OUT.partial, attempt 1 OUT.partial-1, and so on up to OUT.partial-99.
        const std::wstring candidate =
            LongPath(out_ + L".partial" + (attempt == 0 ? L"" : L"-" + std::to_wstring(attempt)));
        if (create(candidate, error)) {
            path_ = candidate;
            return true;
        }
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            *error = Mentioning(*error, candidate, out_);  // not a name taken: it cannot be created at all
            return false;
        }
    }
    return false;
}

bool TemporaryOutput::Commit(bool replaces, std::wstring* error) {
    const std::wstring out = LongPath(out_);
    // Must come before the rename, while the old file still exists to be read.
    if (replaces) CarryOverFileProperties(out, path_);
    if (MoveFileExW(path_.c_str(), out.c_str(), replaces ? MOVEFILE_REPLACE_EXISTING : 0)) {
        // With the path cleared, the destructor's Discard leaves the finished file alone. After a
        // failed move it stays set, so the file is still removed.
        path_.clear();
        return true;
    }
    *error = L"cannot write " + out_ + L": " + SystemMessage(GetLastError(), {out_});
    return false;
}

void TemporaryOutput::Discard() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
    path_.clear();
}

std::wstring TemporaryOutput::Mention(std::wstring text) const { return Mentioning(std::move(text), path_, out_); }

bool DiskIsFull(const std::wstring& path) {
    const std::wstring full = LongPath(path);
    ULARGE_INTEGER available{};
    // The call wants a directory, so the file name is cut off and the separator kept: C:\a\b.png
    // becomes C:\a\. If the query fails, the disk is not reported as full.
    if (!GetDiskFreeSpaceExW(full.substr(0, full.find_last_of(L"\\/") + 1).c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    return available.QuadPart < (ULONGLONG{1} << 20);
}
