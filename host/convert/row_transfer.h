// The host's row routines over image files: GetRow reads the row the module
// asks for and hands it over as blue, green, red bytes; PutRow takes it
// back, puts the row's alpha back beside it, and passes it on to be encoded.
#ifndef QUARVELTON_HOST_ROW_TRANSFER_H
#define QUARVELTON_HOST_ROW_TRANSFER_H

#include <functional>
#include <string>

#include "host/codec/image_reader.h"
#include "plugin/quarvelton.h"

// Takes each filtered row, kRowBytesPerPixel a pixel, top row first.
using RowSink = std::function<bool(const uint8_t* pixels, std::wstring* error)>;

// Runs the module's FilterProc from `reader` into `sink`. With a `progress`
// label ("[2/9 done] photo.png"), shows the rows done after it on the
// progress line. False, with one line in *error, when FilterProc returns 0
// or a row cannot be read or taken.
bool FilterRows(FilterProcFn proc, ImageReader* reader, const RowSink& sink, const char* directory,
                const std::wstring& progress, std::wstring* error);

#endif
