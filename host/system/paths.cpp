/*
 * Asks Windows about folders, makes them and removes them, each path going through LongPath first,
 * while diagnostics keep the name the caller gave.
 */
#include "host/system/paths.h"

#include <windows.h>
#include <wchar.h>

#include "host/system/text.h"

std::wstring LongPath(const std::wstring& path) {
    // A prefixed path comes back as it is, so passing one through twice, as EnsureDirectory does
    // by way of IsFolder, is harmless.
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    // With no buffer the call returns the size needed, terminator included; the second call
    // returns the length without it, which the resize then applies.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    // Below MAX_PATH less room for a file name, the plain form works everywhere.
    if (full.size() < MAX_PATH - 12) return full;
    // A share takes a prefix of its own: \\server\share becomes \\?\UNC\server\share.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnsureDirectory(const std::wstring& directory, Diagnostic* failure, bool* made) {
    const std::wstring path = LongPath(directory);
    const bool created = CreateDirectoryW(path.c_str(), nullptr) != 0;
    if (made != nullptr) *made = created;
    if (created || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Windows reports "already exists" for a file of that name too, so the kind is checked.
        if (IsFolder(path)) return true;
        *failure = {directory, L"cannot use it as a folder: a file has that name"};
        return false;
    }
    *failure = {directory, L"cannot create the folder", Severity::Failure, SystemMessage(GetLastError(), {directory})};
    return false;
}

void RemoveFolderIfEmpty(const std::wstring& directory) {
    RemoveDirectoryW(LongPath(directory).c_str());  // fails, harmlessly, on one that holds anything
}

bool EnsureDirectoryTree(const std::wstring& directory, Diagnostic* failure) {
    if (IsFolder(directory)) return true;
    std::wstring parent = directory;
    while (!parent.empty() && (parent.back() == L'\\' || parent.back() == L'/')) parent.pop_back();
    const size_t slash = parent.find_last_of(L"\\/");
    // Climbing stops at a root: for C:\a\b it makes C:\a first, and for that one the character
    // before the slash is the colon, so C: itself is not tried.
    if (slash != std::wstring::npos && slash > 0 && parent[slash - 1] != L':' &&
        !EnsureDirectoryTree(parent.substr(0, slash), failure)) {
        return false;
    }
    return EnsureDirectory(directory, failure);
}
