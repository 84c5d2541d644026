// The host's row routines over image files: GetRow decodes the row the
// module asks for and hands it over as blue, green, red bytes; PutRow takes
// it back, puts the row's alpha back beside it, and encodes it.
#ifndef QUARVELTON_HOST_ROW_TRANSFER_H
#define QUARVELTON_HOST_ROW_TRANSFER_H

#include <string>

#include "host/wic_image.h"
#include "plugin/quarvelton.h"

// Runs the module's FilterProc from `reader` into `writer`. With a
// `progress` label ("[2/9] photo.png"), shows the rows done after it on one
// line of stderr that updates in place, for a console, and clears it at the
// end. False, with one line in *error, when FilterProc returns 0 or a row
// cannot be decoded or encoded.
bool FilterRows(FilterProcFn proc, ImageReader* reader, ImageWriter* writer, const char* directory,
                const std::wstring& progress, std::wstring* error);

#endif
