// The options dialog in which the user picks the mode.
#ifndef QUARVELTON_OPTIONS_DIALOG_H
#define QUARVELTON_OPTIONS_DIALOG_H

#include <windows.h>

#include "extract/extract_mode.h"

// Shows the dialog from `module`'s template, owned by `parent`, with the
// button of *mode checked (none when it lies outside 0..5). Each radio click
// sets *mode and the caption. Returns what DialogBoxParamA does: 1 for OK,
// 0 for cancel or close (or a bad parent), -1 when the dialog cannot be made.
INT_PTR RunOptionsDialog(HINSTANCE module, HWND parent, ExtractMode* mode);

// The dialog procedure; its WM_INITDIALOG parameter is the ExtractMode* it
// works on. Returns 0 for every message.
INT_PTR CALLBACK OptionsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
