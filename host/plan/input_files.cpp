#include "host/plan/input_files.h"

#include "host/format/image_format.h"
#include "host/system/file_identity.h"
#include "host/system/file_system.h"
#include "host/system/paths.h"
#include "host/system/text.h"

namespace {

bool IsPattern(const std::wstring& name) { return name.find_first_of(L"*?") != std::wstring::npos; }

bool ReadsAsImage(const std::wstring& name) {
    const FormatInfo* format = FormatOfName(name);
    return format != nullptr && format->readable;
}

// The state of one expansion: the folders taken so far, by identity, and
// the output folder's, which is never taken.
struct Expansion {
    bool recursive = false;
    bool outKnown = false;
    FileIdentity outFolder;
    std::vector<FileIdentity> folders;
    std::vector<InputFile>* inputs = nullptr;
    std::vector<Diagnostic>* notes = nullptr;

    // Whether `folder` is to be walked: not the output folder, not one walked already.
    bool Takes(const std::wstring& folder) {
        FileIdentity identity;
        if (!IdentityOf(folder, &identity)) return true;
        if (outKnown && identity == outFolder) {
            notes->push_back({folder, L"skipped: it is the output folder, which is not read as input", Severity::Notice});
            return false;
        }
        for (const FileIdentity& seen : folders) {
            if (seen == identity) {
                notes->push_back({folder, L"skipped: a folder already taken (reached again through a link)", Severity::Notice});
                return false;
            }
        }
        folders.push_back(identity);
        return true;
    }

    // The images of `folder` (with its separator), and with `recursive`
    // those of the folders below it, each with its subfolder under
    // `subfolder`; the other files named in *notes.
    void AddFolder(const std::wstring& folder, const std::wstring& subfolder) {
        if (Takes(folder)) AddEntries(folder, MatchingEntries(folder + L"*"), subfolder);
    }

    // The images among `entries`, the names found in `folder` (with its
    // separator), the other files named in *notes; with `recursive`, the
    // folders among them too, each into its subfolder under `subfolder`.
    void AddEntries(const std::wstring& folder, const std::vector<FolderEntry>& entries, const std::wstring& subfolder) {
        for (const FolderEntry& entry : entries) {
            if (entry.folder) continue;
            if (ReadsAsImage(entry.name)) {
                inputs->push_back({folder + entry.name, subfolder});
            } else {
                notes->push_back({folder + entry.name, L"skipped: not an image format the host reads", Severity::Notice});
            }
        }
        if (!recursive) return;
        for (const FolderEntry& entry : entries) {
            if (entry.folder) AddFolder(folder + entry.name + SeparatorOf(folder), subfolder + entry.name + L"\\");
        }
    }

    bool AddArgument(const std::wstring& typed, Diagnostic* failure) {
        const std::wstring argument = AsWindowsNamesIt(typed);
        if (IsPattern(argument)) {
            // A pattern's files are taken as a folder's are: its other files skipped with a line.
            const std::vector<FolderEntry> entries = MatchingEntries(argument);
            if (entries.empty()) {
                *failure = {argument, L"no file matches it"};
                return false;
            }
            AddEntries(FolderOf(argument), entries, L"");
            return true;
        }
        if (IsFolder(argument)) {
            AddFolder(WithSeparator(argument), L"");
            return true;
        }
        inputs->push_back({argument, L""});
        return true;
    }
};

}  // namespace

bool ListLines(const std::string& bytes, std::vector<std::wstring>* lines) {
    std::wstring text;
    const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0, big = bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (little || big) {
        if (bytes.size() % 2 != 0) return false;
        for (size_t i = 2; i < bytes.size(); i += 2) {
            const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            text += static_cast<wchar_t>(little ? a | b << 8 : b | a << 8);
        }
    } else {
        const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        // UTF-16 without its mark has NULs between ASCII letters; no path holds one.
        if (bytes.find('\0') != std::string::npos) return false;
        // UTF-8, else (without UTF-8's mark) the system's code page, as the
        // console's own commands write files.
        if (!WidenUtf8Strictly(bytes.substr(marked ? 3 : 0), &text) && (marked || !WidenAnsiStrictly(bytes, &text))) {
            return false;
        }
    }
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.find_first_not_of(L" \t") != std::wstring::npos) lines->push_back(line);
        at = end + 1;
    }
    return true;
}

bool ExpandInputs(const std::vector<std::wstring>& arguments, bool recursive, const std::wstring& outDirectory,
                  std::vector<InputFile>* inputs, std::vector<Diagnostic>* notes, Diagnostic* failure) {
    Expansion expansion;
    expansion.recursive = recursive;
    expansion.outKnown = IdentityOf(outDirectory, &expansion.outFolder);
    expansion.inputs = inputs;
    expansion.notes = notes;
    for (const std::wstring& argument : arguments) {
        if (argument.size() > 1 && argument[0] == L'@') {
            const std::wstring list = argument.substr(1);
            std::string bytes;
            std::wstring reason;
            if (!ReadSmallFile(list, &bytes, &reason)) {
                *failure = {list, L"cannot read the list", Severity::Failure, reason};
                return false;
            }
            std::vector<std::wstring> lines;
            if (!ListLines(bytes, &lines)) {
                *failure = {list, L"the list is not text: neither UTF-8, nor UTF-16 with its byte-order mark, nor the "
                                  L"system's code page; save it as UTF-8"};
                return false;
            }
            for (const std::wstring& line : lines) {
                if (!expansion.AddArgument(line, failure)) return false;
            }
            continue;
        }
        if (!expansion.AddArgument(argument, failure)) return false;
    }
    return true;
}
