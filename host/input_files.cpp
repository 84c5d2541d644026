/*
 * Turns command-line arguments into the list of input files. ExpandInputs opens @ lists and hands
 * each argument or list line to AddArgument, which takes it as a pattern, a folder or a plain file
 * name. Patterns and folders are both listed through Matches, so their files come in the same
 * sorted order. Results are appended in the order of the arguments, and the first error ends the
 * work with the earlier inputs still in the list.
 */
#include "host/input_files.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "host/file_bytes.h"
#include "host/paths.h"
#include "host/text.h"

namespace {

bool IsPattern(const std::wstring& name) { return name.find_first_of(L"*?") != std::wstring::npos; }

// An empty folder stays empty, since a lone separator would name the root of the drive.
std::wstring WithSeparator(const std::wstring& folder) {
    return folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L'\\';
}

// Goes by the name alone; the file is not opened.
bool ReadsAsImage(const std::wstring& name) {
    const FormatInfo* format = FormatOfName(name);
    return format != nullptr && format->readable;
}

struct Entry {
    std::wstring name;
    bool folder;
};

// The names `pattern` matches in its folder (or all of a folder's, for
// "folder\\*"), without . and .., sorted as Explorer sorts (img2 before img10).
std::vector<Entry> Matches(const std::wstring& pattern) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoStandard, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    // A pattern without matches and a folder that cannot be listed both give an empty result here.
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The file system promises no order, so sorting is what makes the order of inputs repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0; });
    return entries;
}

// The images of `folder` (with its separator), and with `recursive` those of
// the folders below it, each with its subfolder under `subfolder`; the other
// files into *skipped.
void AddFolder(const std::wstring& folder, const std::wstring& subfolder, bool recursive, std::vector<InputFile>* inputs,
               std::vector<std::wstring>* skipped) {
    const std::vector<Entry> entries = Matches(folder + L"*");
    // Two passes over one listing: the folder's own files come first, then its subfolders,
    // whatever their names.
    for (const Entry& entry : entries) {
        if (entry.folder) continue;
        if (ReadsAsImage(entry.name)) {
            inputs->push_back({folder + entry.name, subfolder});
        } else {
            skipped->push_back(folder + entry.name);
        }
    }
    if (!recursive) return;
    for (const Entry& entry : entries) {
        // subfolder grows along with folder but without the starting folder: for an image in
        // in\a\b, listed from in\, it is a\b\.
        if (entry.folder) AddFolder(folder + entry.name + L"\\", subfolder + entry.name + L"\\", true, inputs, skipped);
    }
}

// The lines of a UTF-8 list: a byte-order mark, line ends and blank lines left out.
std::vector<std::wstring> ListLines(const std::string& bytes) {
    std::vector<std::wstring> lines;
    // The mark is skipped, or it would become part of the first line's name.
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(Widen(line, CP_UTF8));
        // After a last line without a line end this is one past the size, which ends the loop.
        at = end + 1;
    }
    return lines;
}

bool AddArgument(const std::wstring& argument, bool recursive, std::vector<InputFile>* inputs,
                 std::vector<std::wstring>* skipped, std::wstring* error) {
    // Patterns are tested first, as * and ? cannot occur in a Windows file or folder name.
    if (IsPattern(argument)) {
        size_t before = inputs->size();
        for (const Entry& entry : Matches(argument)) {
            // Files a pattern matches are taken whatever their extension, unlike a folder's, which
            // are sorted into inputs and skipped. Matched folders are passed over, so a pattern
            // that matches only folders ends in the error below.
            if (!entry.folder) inputs->push_back({FolderOf(argument) + entry.name, L""});
        }
        if (inputs->size() == before) {
            *error = L"no file matches " + argument;
            return false;
        }
        return true;
    }
    if (IsFolder(argument)) {
        AddFolder(WithSeparator(argument), L"", recursive, inputs, skipped);
        return true;
    }
    // A plain name is added without a look at the disk, so a missing file is not reported here.
    inputs->push_back({argument, L""});
    return true;
}

}  // namespace

bool ExpandInputs(const std::vector<std::wstring>& arguments, bool recursive, std::vector<InputFile>* inputs,
                  std::vector<std::wstring>* skipped, std::wstring* error) {
    for (const std::wstring& argument : arguments) {
        // A lone @ names no list and is treated as an ordinary argument.
        if (argument.size() > 1 && argument[0] == L'@') {
            const std::wstring list = argument.substr(1);
            // Asking for the attributes first lets a missing list be reported with the system's
            // reason.
            if (GetFileAttributesW(LongPath(list).c_str()) == INVALID_FILE_ATTRIBUTES) {
                *error = L"cannot read the list " + list + L": " + SystemMessage(GetLastError(), {list});
                return false;
            }
            for (const std::wstring& line : ListLines(FileBytes(LongPath(list)))) {
                // Lines go to AddArgument, not back through this function: they may be patterns or
                // folders, but a line starting with @ is taken as a name, so lists cannot nest or
                // loop.
                if (!AddArgument(line, recursive, inputs, skipped, error)) return false;
            }
            continue;
        }
        if (!AddArgument(argument, recursive, inputs, skipped, error)) return false;
    }
    return true;
}
