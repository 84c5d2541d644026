// The host's entry point, ahead of the C runtime's start-up: the first code
// the process runs once Windows has loaded its imports. Before anything can
// load a DLL by name, the search is kept off the current folder and PATH;
// before any guarded function runs, the stack canary is seeded. Then the C
// runtime starts and calls main.
#include <windows.h>

#include "runtime/stack_guard.h"

extern "C" int mainCRTStartup(void);

namespace {

// DLLs the host or the platform loads by name come from System32 and the
// host's own folder only, never from the current folder or PATH, where a
// planted DLL could wait. SetDefaultDllDirectories arrived with an update of
// Windows 7; before it, SetDllDirectoryW(L"") takes the current folder out.
__attribute__((no_stack_protector)) void HardenDllSearch() {
    using SetDefault = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefault>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) SetDllDirectoryW(L"");
}

}  // namespace

// Named as the entry point at the link; it never returns (the runtime ends
// the process with main's status).
extern "C" __attribute__((no_stack_protector)) int HostStart(void) {
    HardenDllSearch();
    SeedStackGuard();
    return mainCRTStartup();
}
