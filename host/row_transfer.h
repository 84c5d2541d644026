// The host's row routines over an image in memory: GetRow hands the module
// a row as blue, green, red bytes, PutRow takes it back.
#ifndef QUARVELTON_HOST_ROW_TRANSFER_H
#define QUARVELTON_HOST_ROW_TRANSFER_H

#include "host/image_file.h"
#include "plugin/quarvelton.h"

// Runs the module's FilterProc over `image`, in place. Shows "rows done of
// height" on stderr when `showProgress`. Returns FilterProc's result.
int32_t RunFilterOverImage(FilterProcFn proc, RgbImage* image, const char* directory, bool showProgress);

#endif
