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

// Whether the process `id` still runs: its folder is then its own.
bool StillRuns(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's, running
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void RemoveFolderAndFile(const std::wstring& folder) {
    DeleteFileW((folder + Widen(kSettingsFileName, CP_ACP)).c_str());
    RemoveDirectoryW(folder.c_str());
}

// Removes the private folders in `base` of runs that no longer run (killed
// before they could remove their own): quarvelton-run-PID-N.
void RemoveStaleFolders(const std::wstring& base) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + kPrivatePrefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const wchar_t* at = found.cFileName + wcslen(kPrivatePrefix);
        wchar_t* end = nullptr;
        const unsigned long id = wcstoul(at, &end, 10);
        if (end == at || *end != L'-' || id == GetCurrentProcessId() || StillRuns(id)) continue;
        RemoveFolderAndFile(base + found.cFileName + L"\\");
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

bool OpenSettingsDirectory(const std::wstring& directory, bool create, SettingsDirectory* settings,
                           std::wstring* error) {
    if (directory.empty()) {
        *error = L"the settings directory is an empty name";
        return false;
    }
    settings->wide = directory;
    if (settings->wide.back() != L'\\' && settings->wide.back() != L'/') settings->wide += L'\\';
    if (!ToAnsi(settings->wide, &settings->ansi)) {
        *error = L"the settings directory " + settings->wide +
                 L" cannot be written in this system's ANSI code page, which the module takes; choose another with --dir";
        return false;
    }
    if (settings->ansi.size() + sizeof kSettingsFileName > static_cast<size_t>(kSettingsPathBytes)) {
        *error = L"the settings directory " + settings->wide + L" is too long for the module (at most " +
                 std::to_wstring(kSettingsPathBytes - sizeof kSettingsFileName) + L" bytes)";
        return false;
    }
    return !create || EnsureDirectory(settings->wide, error);
}

bool CreatePrivateSettingsDirectory(SettingsDirectory* settings, std::wstring* error) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base = length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : L"";
    RemoveStaleFolders(base);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring candidate = base + kPrivatePrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(attempt) + L"\\";
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return OpenSettingsDirectory(candidate, false, settings, error);
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = L"cannot create a settings directory for this run in " + base + L": " +
                     SystemMessage(GetLastError(), {candidate});
            return false;
        }
    }
    *error = L"cannot create a settings directory for this run in " + base;
    return false;
}

void RemovePrivateSettingsDirectory(const SettingsDirectory& settings) { RemoveFolderAndFile(settings.wide); }
