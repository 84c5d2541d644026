// FilterOption and the options dialog in which the user picks the mode.
#include "settings/options_dialog.h"

#include <stdint.h>

#include "plugin/module_globals.h"
#include "plugin/quarvelton.h"
#include "settings/settings_file.h"

namespace {

// Code page 932 captions set on a click: "Rが選ばれた" .. "Yが選ばれた"
// ("R was chosen" ..).
#define CHOSEN "\x82\xAA\x91\x49\x82\xCE\x82\xEA\x82\xBD"  // が選ばれた
const char* const kChosenCaptions[] = {
    "R" CHOSEN, "G" CHOSEN, "B" CHOSEN, "C" CHOSEN, "M" CHOSEN, "Y" CHOSEN,
};
#undef CHOSEN

// The radio identifier of a mode. Wraps instead of overflowing, so a mode
// outside 0..5 from the settings file never lands on a button.
int ModeButtonId(ExtractMode mode) {
    return static_cast<int>(static_cast<uint32_t>(mode) + FirstModeButtonId);
}

}  // namespace

INT_PTR CALLBACK OptionsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            CheckRadioButton(window, FirstModeButtonId, LastModeButtonId, ModeButtonId(CurrentMode));
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == OkButtonId) {
                EndDialog(window, 1);
            } else if (id == CancelButtonId) {
                EndDialog(window, 0);
            } else if (id >= FirstModeButtonId && id <= LastModeButtonId) {
                CurrentMode = static_cast<ExtractMode>(id - FirstModeButtonId);
                SetWindowTextA(window, kChosenCaptions[id - FirstModeButtonId]);
            }
            break;
        }
        case WM_SYSCOMMAND:
            if (LOWORD(wParam) == SC_CLOSE) EndDialog(window, 0);
            break;
    }
    return 0;
}

extern "C" int32_t QUARVELTON_CALL FilterOption(void* parent, const char* directory) {
    LoadSettings(directory);
    const ExtractMode openedWith = CurrentMode;
    const INT_PTR result = DialogBoxParamA(static_cast<HINSTANCE>(ModuleInstance), "quarvelton",
                                           static_cast<HWND>(parent), OptionsDialogProc, 0);
    // Only OK keeps and saves the choice. Cancel, the close box and a dialog
    // that never opened (-1, or 0 for a bad parent) leave the mode as loaded,
    // so a cancelled click cannot leak into the next run.
    if (result == 1) {
        SaveSettings(directory);
    } else {
        CurrentMode = openedWith;
    }
    return 1;
}
