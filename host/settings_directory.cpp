/*
 * Prepares the folder that holds the module's settings file, keeping its path both as wide text
 * and in the ANSI code page. OpenSettingsDirectory fills both forms, ending in a separator, and
 * refuses a path that the code page cannot hold or that is too long.
 * CreatePrivateSettingsDirectory makes a new folder for this process and puts it through the same
 * checks; RemovePrivateSettingsDirectory undoes that.
 */
#include "host/settings_directory.h"

#include <windows.h>

#include "host/text.h"
#include "settings/settings_file.h"

namespace {

// The path in the ANSI code page; false when some character has no place in it.
bool ToAnsi(const std::wstring& path, std::string* ansi) {
    BOOL lossy = FALSE;
    // This call only measures. WC_NO_BEST_FIT_CHARS stops a character from being replaced by a
    // similar one, which would name another folder; it sets lossy instead.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, &lossy);
    if (lossy || length <= 0) return false;
    ansi->assign(length, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), ansi->data(), length,
                        nullptr, &lossy);
    return !lossy;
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
    // GetTempPathW gives 0 on failure and more than MAX_PATH when the buffer is too small; base is
    // then empty, and the candidates are relative to the current folder.
    std::wstring base = length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : L"";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring candidate = base + L"quarvelton-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(attempt) + L"\\";
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return OpenSettingsDirectory(candidate, false, settings, error);
        // Creating the folder is also the test that its name is free. Only a name in use moves on
        // to the next number, from -0 to -1 and so on; another error ends the search.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = L"cannot create a settings directory for this run in " + base + L": " +
                     SystemMessage(GetLastError(), {candidate});
            return false;
        }
    }
    *error = L"cannot create a settings directory for this run in " + base;
    return false;
}

void RemovePrivateSettingsDirectory(const SettingsDirectory& settings) {
    DeleteFileW((settings.wide + Widen(kSettingsFileName, CP_ACP)).c_str());
    // Only an empty folder can be removed, so the settings file goes first.
    RemoveDirectoryW(settings.wide.c_str());
}
