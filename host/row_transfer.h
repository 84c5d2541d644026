// The host's row routines over image files: GetRow decodes the row the
// module asks for and hands it over as blue, green, red bytes; PutRow takes
// it back, puts the row's alpha back beside it, and encodes it.
#ifndef QUARVELTON_HOST_ROW_TRANSFER_H
#define QUARVELTON_HOST_ROW_TRANSFER_H

#include <string>

#include "host/wic_image.h"
#include "plugin/quarvelton.h"

// Runs the module's FilterProc from `reader` into `writer`. Shows the rows
// done on stderr when `showProgress`. False, with one line in *error, when
// FilterProc returns 0 or a row cannot be decoded or encoded.
bool FilterRows(FilterProcFn proc, ImageReader* reader, ImageWriter* writer, const char* directory,
                bool showProgress, std::wstring* error);

#endif
