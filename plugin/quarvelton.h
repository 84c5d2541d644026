// Host-facing interface of quarvelton.dll. Every host-side program includes
// this header; it needs no Windows header so the portable core can use it too.
#ifndef QUARVELTON_H
#define QUARVELTON_H

#include <stdint.h>

// The one definition of the calling convention of the host entries and the
// host's row routines: the C default, __cdecl, on 32-bit Windows.
#if defined(_WIN32)
#define QUARVELTON_CALL __cdecl
#else
#define QUARVELTON_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The host's record of the image size in pixels.
typedef struct ImageSize {
    int32_t width;
    int32_t height;
} ImageSize;

// A host row routine: (row, first column, last column, row buffer, -1).
// Its result is ignored. FilterProc receives the address of a host-owned cell
// that holds the routine's address and reads the cell at every call.
typedef int32_t(QUARVELTON_CALL* RowProc)(int32_t row, int32_t firstColumn, int32_t lastColumn,
                                          void* buffer, int32_t reserved);

// Bytes of the title buffer that FilterGetTitle writes, terminator included.
enum { QUARVELTON_TITLE_BYTES = 7 };

// Writes the title, *a = 1, *b = 10; returns 1. The first argument is unused.
int32_t QUARVELTON_CALL FilterGetTitle(int32_t unused, char* title, int32_t* a, int32_t* b);

// Runs the filter over the host's image; 1 on success, 0 when the row buffer
// cannot be had. `directory` ends in a path separator.
int32_t QUARVELTON_CALL FilterProc(int32_t unused, const ImageSize* size, RowProc* putRow,
                                   RowProc* getRow, const char* directory);

// Shows the options dialog owned by `parent` (a window handle); returns 1.
int32_t QUARVELTON_CALL FilterOption(void* parent, const char* directory);

// Pointer types for hosts that bind the entries with GetProcAddress.
typedef int32_t(QUARVELTON_CALL* FilterGetTitleFn)(int32_t, char*, int32_t*, int32_t*);
typedef int32_t(QUARVELTON_CALL* FilterProcFn)(int32_t, const ImageSize*, RowProc*, RowProc*,
                                               const char*);
typedef int32_t(QUARVELTON_CALL* FilterOptionFn)(void*, const char*);

#ifdef __cplusplus
}
#endif

#endif
