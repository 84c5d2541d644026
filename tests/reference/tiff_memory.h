// A TIFF file in memory that libtiff reads, writes and seeks in through its
// client callbacks, for the reference encoder and decoder alike.
#ifndef QUARVELTON_TESTS_REFERENCE_TIFF_MEMORY_H
#define QUARVELTON_TESTS_REFERENCE_TIFF_MEMORY_H

#include <tiffio.h>

#include <string>

struct TiffMemoryFile {
    std::string bytes;
    toff_t at = 0;
};

// libtiff on `file` in `mode` ("w" to write it, "rm" to read it), with
// `options` (null for none) for its messages; null when it cannot open it.
TIFF* OpenTiffInMemory(TiffMemoryFile* file, const char* mode, TIFFOpenOptions* options);

#endif
