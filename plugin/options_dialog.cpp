/*
 * Runs the options dialog modally and writes each radio click straight into the caller's mode. The
 * pointer to it travels as the dialog's creation parameter and is then kept in the window's user
 * slot for later clicks. Cancelling does not restore the old value, so the caller must look at the
 * result before using the mode.
 */
#include "plugin/options_dialog.h"

#include <stdint.h>

#include "resources/control_ids.h"

namespace {

// The radio identifier of a mode. Wraps instead of overflowing, so a mode
// outside 0..5 from the settings file never lands on a button.
int ModeButtonId(ExtractMode mode) {
    // Mode 2 gives 202; mode 6 gives 206, one past the last button.
    return static_cast<int>(static_cast<uint32_t>(mode) + FIRST_MODE_BUTTON_ID);
}

// Valid only once WM_INITDIALOG has stored the pointer.
ExtractMode* DialogMode(HWND window) {
    return reinterpret_cast<ExtractMode*>(GetWindowLongPtrA(window, DWLP_USER));
}

}  // namespace

INT_PTR CALLBACK OptionsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            CheckRadioButton(window, FIRST_MODE_BUTTON_ID, LAST_MODE_BUTTON_ID,
                             ModeButtonId(*reinterpret_cast<ExtractMode*>(lParam)));
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == OK_BUTTON_ID) {
                EndDialog(window, 1);
            } else if (id == CANCEL_BUTTON_ID) {
                EndDialog(window, 0);
            } else if (id >= FIRST_MODE_BUTTON_ID && id <= LAST_MODE_BUTTON_ID) {
                // The range check above keeps the index within 0 to 5: button 203 picks entry 3.
                const ModeInfo& chosen = kModes[id - FIRST_MODE_BUTTON_ID];
                *DialogMode(window) = chosen.mode;
                SetWindowTextA(window, chosen.chosenCaption);
            }
            break;
        }
        case WM_SYSCOMMAND:
            if (LOWORD(wParam) == SC_CLOSE) EndDialog(window, 0);
            break;
    }
    return 0;
}

INT_PTR RunOptionsDialog(HINSTANCE module, HWND parent, ExtractMode* mode) {
    return DialogBoxParamA(module, "quarvelton", parent, OptionsDialogProc, reinterpret_cast<LPARAM>(mode));
}
