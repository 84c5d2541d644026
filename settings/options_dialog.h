#ifndef QUARVELTON_OPTIONS_DIALOG_H
#define QUARVELTON_OPTIONS_DIALOG_H

#include <windows.h>

// Identifiers of the dialog's controls, as in the template.
enum {
    OkButtonId = 100,
    CancelButtonId = 101,
    FirstModeButtonId = 200,  // + ExtractMode, Red .. Yellow
    LastModeButtonId = 205,
};

// Checks the button of CurrentMode on opening, follows each radio click into
// CurrentMode and the caption, and ends with 1 for OK, 0 for cancel or close.
// Returns 0 for every message.
INT_PTR CALLBACK OptionsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
