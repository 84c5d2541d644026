// FilterGetTitle and FilterProc: the host entries that need no user interface.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "extract/extract_rows.h"
#include "plugin/module_globals.h"
#include "plugin/quarvelton.h"
#include "settings/settings_file.h"

namespace {

// "色抽出" in code page 932, with its terminator.
const char kTitle[QUARVELTON_TITLE_BYTES] = {'\x90', '\x46', '\x92', '\x8A', '\x8F', '\x6F', '\0'};

// One row of 3-byte pixels plus 100 spare bytes. False for a negative width
// or one whose buffer size does not fit this process's address space.
bool RowBufferBytes(int32_t width, size_t* bytes) {
    if (width < 0) return false;
    const uint64_t wanted = 3 * static_cast<uint64_t>(width) + 100;
    if (wanted > SIZE_MAX) return false;
    *bytes = static_cast<size_t>(wanted);
    return true;
}

}  // namespace

extern "C" int32_t QUARVELTON_CALL FilterGetTitle(int32_t, char* title, int32_t* a, int32_t* b) {
    memcpy(title, kTitle, sizeof kTitle);
    *a = 1;
    *b = 10;
    return 1;
}

extern "C" int32_t QUARVELTON_CALL FilterProc(int32_t, const ImageSize* size, RowProc* putRow,
                                              RowProc* getRow, const char* directory) {
    LoadSettings(directory);
    const int32_t width = size->width;  // the buffer holds this many pixels, whatever the host reports later
    size_t bytes;
    if (!RowBufferBytes(width, &bytes)) return 0;
    uint8_t* rowBuffer = static_cast<uint8_t*>(malloc(bytes));
    if (rowBuffer == nullptr) return 0;
    ExtractRows(CurrentMode, size, putRow, getRow, rowBuffer, static_cast<size_t>(width));
    free(rowBuffer);
    return 1;
}
