// A stand-in module for the host's error paths. Its FilterProc fails, or,
// given a settings folder whose name holds "rows-backwards", takes every row
// in order and hands them back last row first, as a faulty module might.
#include <stdint.h>
#include <string.h>

#include "plugin/quarvelton.h"

extern "C" int32_t QUARVELTON_CALL FilterGetTitle(int32_t, char* title, int32_t* a, int32_t* b) {
    memcpy(title, "fail", 5);
    *a = 1;
    *b = 10;
    return 1;
}

extern "C" int32_t QUARVELTON_CALL FilterProc(int32_t, const ImageSize* size, RowProc* putRow, RowProc* getRow,
                                              const char* directory) {
    static uint8_t image[1 << 16];
    const int64_t rowBytes = int64_t{3} * size->width;
    if (strstr(directory, "rows-backwards") == nullptr || rowBytes * size->height > int64_t{sizeof image}) return 0;
    for (int32_t y = 0; y < size->height; ++y) (*getRow)(y, 0, size->width - 1, image + rowBytes * y, -1);
    for (int32_t y = size->height - 1; y >= 0; --y) (*putRow)(y, 0, size->width - 1, image + rowBytes * y, -1);
    return 1;
}
