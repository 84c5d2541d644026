// A host's side of the row protocol, in memory: an image of 3-byte pixels,
// GetRow and PutRow routines that copy rows in and out, and a record of
// every call. The routines are plain functions, so the state is global.
#ifndef QUARVELTON_FAKE_HOST_H
#define QUARVELTON_FAKE_HOST_H

#include <stdint.h>

#include <vector>

#include "plugin/quarvelton.h"

struct RowCall {
    bool put;  // PutRow, else GetRow
    int32_t row, firstColumn, lastColumn;
    void* buffer;
    int32_t reserved;
    bool spareIntact;  // PutRow only: the bytes GetRow left past the row are unchanged
};

struct FakeHost {
    ImageSize size{0, 0};        // what the module is told; a hook may change it mid-pass
    int32_t imageWidth = 0;      // the width `image` is stored at, fixed at ResetHost
    std::vector<uint8_t> image;  // rows of 3 * imageWidth bytes
    std::vector<RowCall> calls;
    RowProc getRowCell;
    RowProc putRowCell;
    // GetRow also writes this many pattern bytes past the row, and PutRow
    // checks them, to catch a pass that reaches beyond 3 * width.
    int32_t spareBytes = 0;
    // Run after each routine has done its work, e.g. to change the size.
    void (*afterCall)(const RowCall& call) = nullptr;
};

// The single fake host the routines work on. ResetHost() empties it, sizes
// its image and points the cells at the routines.
extern FakeHost Host;
void ResetHost(int32_t width, int32_t height);

int32_t QUARVELTON_CALL FakeGetRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t reserved);
int32_t QUARVELTON_CALL FakePutRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t reserved);

#endif
