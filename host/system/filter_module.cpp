#include "host/system/filter_module.h"

#include <windows.h>

#include "host/system/paths.h"
#include "host/system/text.h"

namespace {

template <typename Fn>
bool Bind(void* handle, const char* name, const std::wstring& path, Fn* entry, Diagnostic* failure) {
    *entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
    if (*entry == nullptr) *failure = {path, L"the module has no " + Widen(name, kSystemCodePage) + L" export"};
    return *entry != nullptr;
}

}  // namespace

bool LoadFilterModule(const std::wstring& path, bool needsOption, FilterModule* module, Diagnostic* failure) {
    // A path, or a bare name of a file in the current folder, is taken as it
    // is, at any length; another bare name is looked up where the host lets
    // Windows look for DLLs (its own folder and System32).
    const bool bare = path.find_first_of(L"\\/") == std::wstring::npos &&
                      GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    module->handle = LoadLibraryW((bare ? path : LongPath(path)).c_str());
    if (module->handle == nullptr) {
        *failure = {path, L"cannot load the module", Severity::Failure, SystemMessage(GetLastError(), {path})};
        return false;
    }
    return Bind(module->handle, "FilterGetTitle", path, &module->getTitle, failure) &&
           Bind(module->handle, "FilterProc", path, &module->proc, failure) &&
           (!needsOption || Bind(module->handle, "FilterOption", path, &module->option, failure));
}

FilterTitle GetFilterTitle(const FilterModule& module) {
    // The contract promises at least 7 bytes; a larger, terminated buffer
    // keeps a misbehaving module from running off its end.
    char buffer[256] = {};
    FilterTitle title;
    module.getTitle(0, buffer, &title.a, &title.b);
    buffer[sizeof buffer - 1] = '\0';
    title.bytes = buffer;
    return title;
}

namespace {

// Dialogs that got WM_INITDIALOG on this thread: one that opens gets it.
int DialogsOpened = 0;

LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_INITDIALOG) ++DialogsOpened;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool ShowModuleOptions(const FilterModule& module, const char* settingsAnsi) {
    DialogsOpened = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMessages, nullptr, GetCurrentThreadId());
    module.option(GetConsoleWindow(), settingsAnsi);
    if (hook == nullptr) return true;  // nothing to tell by: taken as shown
    UnhookWindowsHookEx(hook);
    return DialogsOpened > 0;
}
