#include "host/system/path_names.h"

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

std::wstring AsWindowsNamesIt(const std::wstring& path) {
    const size_t nameStart = path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/") + 1;
    const std::wstring name = path.substr(nameStart);
    if (name == L"." || name == L"..") return path;
    // In "a\b.txt. " the name starts at 2 and its last kept character is at 4, so the first 7
    // characters stay: "a\b.txt".
    const size_t kept = name.find_last_not_of(L" .");
    if (kept == std::wstring::npos) return path;  // a name of dots and spaces only: left to fail as it is
    return path.substr(0, nameStart + kept + 1);
}

wchar_t SeparatorOf(const std::wstring& folder) {
    // A folder with both separators, or with neither, gets \.
    return folder.find(L'/') != std::wstring::npos && folder.find(L'\\') == std::wstring::npos ? L'/' : L'\\';
}

std::wstring WithSeparator(const std::wstring& folder) {
    // An empty folder stays empty, since a separator alone would turn it into the root.
    return folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + SeparatorOf(folder);
}
