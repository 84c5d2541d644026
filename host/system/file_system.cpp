/*
 * Answers the plan's questions about paths with Windows calls and returns plain structs and
 * strings. Paths pass through LongPath before they are opened or searched. The two functions that
 * read contents open a ReadableFile and leave the rest to the header's inline helpers.
 */
#include "host/system/file_system.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "host/system/file_bytes.h"
#include "host/system/paths.h"
#include "host/system/text.h"

std::vector<FolderEntry> MatchingEntries(const std::wstring& pattern) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoStandard, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    // A pattern without matches and a folder that cannot be searched both give an empty list.
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0;
    });
    return entries;
}

PathFacts FactsOfPath(const std::wstring& path) {
    PathFacts facts;
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
    facts.exists = true;
    facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // This opens the path separately from the attribute query and can fail where that succeeded,
    // so exists may be true with identified false.
    facts.identified = IdentityOf(path, &facts.identity);
    return facts;
}

bool ReadSmallFile(const std::wstring& path, std::string* bytes, std::wstring* reason) {
    const ReadableFile file(LongPath(path));
    if (!file.Open()) {
        *reason = SystemMessage(GetLastError(), {path});
        return false;
    }
    *bytes = WholeSmallFile(file);
    return true;
}

InputHeader ReadInputHeader(const std::wstring& path) {
    const ReadableFile file(LongPath(path));
    if (!file.Open()) return {};
    // The identity and the header come from one open handle, so they describe the same file even
    // if the name is given to another meanwhile.
    return HeaderOfOpenedInput(file, file.Identity());
}

std::wstring ComparedName(const std::wstring& name) {
    std::wstring text = name;
    // Works in place on a counted buffer, so the length stays the same and an empty name stays
    // empty.
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}
