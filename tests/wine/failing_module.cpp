// A stand-in module whose FilterProc always fails, for the host's error path.
#include <stdint.h>
#include <string.h>

#include "plugin/quarvelton.h"

extern "C" int32_t QUARVELTON_CALL FilterGetTitle(int32_t, char* title, int32_t* a, int32_t* b) {
    memcpy(title, "fail", 5);
    *a = 1;
    *b = 10;
    return 1;
}

extern "C" int32_t QUARVELTON_CALL FilterProc(int32_t, const ImageSize*, RowProc*, RowProc*, const char*) {
    return 0;
}
