// The settings directory the host names to the module: a wide path for the
// host's own use and the same in the ANSI code page, as the module takes it.
#ifndef QUARVELTON_HOST_SETTINGS_DIRECTORY_H
#define QUARVELTON_HOST_SETTINGS_DIRECTORY_H

#include <string>

#include "host/system/paths.h"
#include "host/system/report.h"

struct SettingsDirectory {
    std::wstring wide;  // ends in a separator
    std::string ansi;   // the same, for the module
};

// `directory` with a final separator (the module appends its file name
// directly), made if missing when `create` (for saving; reading needs no
// folder, as a missing file means red). False, with why in *failure, when
// it cannot be made or written in the ANSI code page.
bool OpenSettingsDirectory(const std::wstring& directory, bool create, SettingsDirectory* settings,
                           Diagnostic* failure);

// A new, empty directory of this run's own under the temporary folder.
bool CreatePrivateSettingsDirectory(SettingsDirectory* settings, Diagnostic* failure);
// Removes it and the settings file in it.
void RemovePrivateSettingsDirectory(const SettingsDirectory& settings);

// Whether the directory holds a settings file (a missing one means red).
bool HoldsSettingsFile(const SettingsDirectory& settings);

#endif
