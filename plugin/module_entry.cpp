// The module's entry and its four exports, and the module's only state: the
// instance handle and the mode in force. The layers below take and return
// values; the host calls one entry at a time, so the state needs no lock.
#include <windows.h>
#include <string.h>

#include "plugin/filter_pass.h"
#include "plugin/options_dialog.h"
#include "plugin/quarvelton.h"
#include "runtime/stack_guard.h"
#include "settings/settings_file.h"

namespace {

HINSTANCE ModuleInstance = nullptr;

// 0 at load; then what the settings file last said, or the dialog's OK.
ExtractMode CurrentMode = Red;

// "色抽出" in code page 932, with its terminator.
const char kTitle[QUARVELTON_TITLE_BYTES] = {'\x90', '\x46', '\x92', '\x8A', '\x8F', '\x6F', '\0'};

}  // namespace

// Records the instance handle, on every call; when the module is attached,
// first seeds its stack canary (no other entry of it can have run yet).
extern "C" __attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SeedStackGuard();
    ModuleInstance = instance;
    return TRUE;
}

extern "C" int32_t QUARVELTON_CALL FilterGetTitle(int32_t, char* title, int32_t* a, int32_t* b) {
    memcpy(title, kTitle, sizeof kTitle);
    *a = 1;
    *b = 10;
    return 1;
}

extern "C" int32_t QUARVELTON_CALL FilterProc(int32_t, const ImageSize* size, RowProc* putRow,
                                              RowProc* getRow, const char* directory) {
    CurrentMode = LoadSettings(directory, CurrentMode);
    return RunFilterPass(CurrentMode, size, putRow, getRow);
}

extern "C" int32_t QUARVELTON_CALL FilterOption(void* parent, const char* directory) {
    CurrentMode = LoadSettings(directory, CurrentMode);
    ExtractMode chosen = CurrentMode;
    // Only OK keeps and saves the choice. Cancel, the close box and a dialog
    // that never opened (-1, or 0 for a bad parent) leave the mode as loaded,
    // so a cancelled click cannot leak into the next run.
    if (RunOptionsDialog(ModuleInstance, static_cast<HWND>(parent), &chosen) == 1) {
        CurrentMode = chosen;
        SaveSettings(directory, CurrentMode);
    }
    return 1;
}
