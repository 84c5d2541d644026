#include "host/system/settings_directory.h"

#include <windows.h>
#include <wchar.h>

#include "host/system/text.h"
#include "settings/settings_file.h"

namespace {

// The path in the ANSI code page; false when some character has no place in it.
bool ToAnsi(const std::wstring& path, std::string* ansi) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, &lossy);
    if (lossy || length <= 0) return false;
    ansi->assign(length, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), ansi->data(), length,
                        nullptr, &lossy);
    return !lossy;
}

constexpr wchar_t kPrivatePrefix[] = L"quarvelton-run-";

// When a process started, as 16 hex digits: with its id, what tells it from
// a later process given the same id (as Wine gives its first ones). Empty
// when it cannot be read.
std::wstring StartOf(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return L"";
    wchar_t text[17];
    swprintf(text, 17, L"%08lX%08lX", created.dwHighDateTime, created.dwLowDateTime);
    return text;
}

// Whether the process `id` that started at `start` (empty: at any time, for
// folders named before starts were) still runs: its folder is then its own.
bool StillRuns(DWORD id, const std::wstring& start) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's, running
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT && (start.empty() || StartOf(process) == start);
    CloseHandle(process);
    return running;
}

void RemoveFolderAndFile(const std::wstring& folder) {
    DeleteFileW((folder + Widen(kSettingsFileName, CP_ACP)).c_str());
    RemoveDirectoryW(folder.c_str());
}

// Removes the private folders in `base` of runs that no longer run (killed
// before they could remove their own): quarvelton-run-PID-START-N, a run
// known by its process id and when it started; quarvelton-run-PID-N as
// earlier versions named them.
void RemoveStaleFolders(const std::wstring& base) {
    const std::wstring self = StartOf(GetCurrentProcess());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + kPrivatePrefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const wchar_t* at = found.cFileName + wcslen(kPrivatePrefix);
        wchar_t* end = nullptr;
        const unsigned long id = wcstoul(at, &end, 10);
        if (end == at || *end != L'-') continue;
        const std::wstring rest = end + 1;
        const bool started = rest.size() > 17 && rest[16] == L'-' &&
                             rest.find_first_not_of(L"0123456789ABCDEF") >= 16;
        const std::wstring start = started ? rest.substr(0, 16) : L"";
        // This process writes only named starts: one of its id without is
        // another's that had the id before it.
        const bool own = id == GetCurrentProcessId() && started && start == self;
        const bool earlierSameId = id == GetCurrentProcessId() && !own;
        if (own || (!earlierSameId && StillRuns(id, start))) continue;
        RemoveFolderAndFile(base + found.cFileName + L"\\");
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Where this run's private folder goes: TEMP, or its short (8.3) form where
// TEMP's name holds characters outside the ANSI code page, which the module
// takes its settings folder in; empty when neither can be said in it.
std::wstring PrivateBase() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return L"";
    std::wstring base(temp, length);
    std::string ansi;
    if (ToAnsi(base, &ansi)) return base;
    wchar_t shortName[MAX_PATH + 1];
    const DWORD shortLength = GetShortPathNameW(base.c_str(), shortName, MAX_PATH + 1);
    if (shortLength == 0 || shortLength > MAX_PATH) return L"";
    base.assign(shortName, shortLength);
    return ToAnsi(base, &ansi) ? base : L"";
}

}  // namespace

bool OpenSettingsDirectory(const std::wstring& directory, bool create, SettingsDirectory* settings,
                           Diagnostic* failure) {
    if (directory.empty()) {
        *failure = {L"", L"the settings directory is an empty name"};
        return false;
    }
    settings->wide = directory;
    if (settings->wide.back() != L'\\' && settings->wide.back() != L'/') settings->wide += L'\\';
    if (!ToAnsi(settings->wide, &settings->ansi)) {
        *failure = {settings->wide, L"the settings directory cannot be written in this system's ANSI code page, which "
                                    L"the module takes; choose another with --dir"};
        return false;
    }
    if (settings->ansi.size() + sizeof kSettingsFileName > static_cast<size_t>(kSettingsPathBytes)) {
        *failure = {settings->wide, L"the settings directory is too long for the module (at most " +
                                        std::to_wstring(kSettingsPathBytes - sizeof kSettingsFileName) + L" bytes)"};
        return false;
    }
    return !create || EnsureDirectory(settings->wide, failure);
}

bool CreatePrivateSettingsDirectory(SettingsDirectory* settings, Diagnostic* failure) {
    const std::wstring base = PrivateBase();
    if (base.empty()) {
        *failure = {L"", L"the temporary folder's name cannot be written in this system's ANSI code page, which the module "
                 L"takes, and it has no short name that can; set TEMP to another folder"};
        return false;
    }
    RemoveStaleFolders(base);
    const std::wstring start = StartOf(GetCurrentProcess());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring candidate = base + kPrivatePrefix + std::to_wstring(GetCurrentProcessId()) + L"-" + start +
                                       L"-" + std::to_wstring(attempt) + L"\\";
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            if (OpenSettingsDirectory(candidate, false, settings, failure)) return true;
            RemoveDirectoryW(candidate.c_str());  // a run that fails leaves nothing
            return false;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *failure = {base, L"cannot create a settings directory for this run in it", Severity::Failure,
                        SystemMessage(GetLastError(), {candidate})};
            return false;
        }
    }
    *failure = {base, L"cannot create a settings directory for this run in it"};
    return false;
}

void RemovePrivateSettingsDirectory(const SettingsDirectory& settings) { RemoveFolderAndFile(settings.wide); }

bool HoldsSettingsFile(const SettingsDirectory& settings) {
    return GetFileAttributesW((settings.wide + Widen(kSettingsFileName, CP_ACP)).c_str()) != INVALID_FILE_ATTRIBUTES;
}
