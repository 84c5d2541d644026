// The filter module as the host binds it: loaded by path, entries looked up
// by their undecorated names.
#ifndef QUARVELTON_HOST_FILTER_MODULE_H
#define QUARVELTON_HOST_FILTER_MODULE_H

#include <string>

#include "host/system/report.h"
#include "plugin/quarvelton.h"

struct FilterModule {
    void* handle = nullptr;  // the loaded module's handle
    FilterGetTitleFn getTitle = nullptr;
    FilterProcFn proc = nullptr;
    FilterOptionFn option = nullptr;
};

// Loads the module and binds the entries that `needsOption` asks for. On
// failure, false and why in *failure.
bool LoadFilterModule(const std::wstring& path, bool needsOption, FilterModule* module, Diagnostic* failure);

// The title's code page 932 bytes (without the terminator) and the two values reported with it.
struct FilterTitle {
    std::string bytes;
    int32_t a = 0, b = 0;
};
FilterTitle GetFilterTitle(const FilterModule& module);

// Opens the module's options dialog over the console's window, the settings
// in `settingsAnsi`. False when no dialog could be shown (no usable display:
// the dialog box call fails, and the module says nothing of it).
bool ShowModuleOptions(const FilterModule& module, const char* settingsAnsi);

#endif
