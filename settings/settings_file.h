// The one-line settings file "quarvelton.dat" in the host's directory, which
// keeps CurrentMode between runs.
#ifndef QUARVELTON_SETTINGS_FILE_H
#define QUARVELTON_SETTINGS_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

// The path buffer: a directory of up to 241 bytes, the 14-byte name and a NUL.
enum { SettingsPathBytes = 256 };

// Reads the file's leading integer into CurrentMode. A file that cannot be
// opened (or whose path does not fit) sets mode 0; a file with no integer at
// its start keeps the mode as it was. Always 1.
int32_t LoadSettings(const char* directory);

// Writes CurrentMode and a line end, in text mode. 1 on success; 0 when the
// file cannot be opened or the write or close fails.
int32_t SaveSettings(const char* directory);

// The leading integer of `text` as the loader reads it: white space, an
// optional sign, decimal digits. Values beyond the 32-bit range saturate.
// False (and *value untouched) when there is no integer. Exposed for tests.
bool ParseSettingsInteger(const char* text, size_t length, int32_t* value);

#endif
