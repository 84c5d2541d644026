/*
 * Backs libtiff's client I/O with a growable string and one position, which Read and Write advance
 * and Seek sets.
 */
#include "tests/reference/tiff_memory.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

tmsize_t Read(thandle_t handle, void* out, tmsize_t count) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    // A position past the end counts as nothing left, as the unsigned subtraction would otherwise
    // wrap to a huge count.
    const toff_t left = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
    const size_t n = static_cast<size_t>(std::min<toff_t>(left, static_cast<toff_t>(count)));
    if (n > 0) memcpy(out, file->bytes.data() + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t handle, void* data, tmsize_t count) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    const size_t end = static_cast<size_t>(file->at) + static_cast<size_t>(count);
    // Overwriting inside the file keeps its size; a gap left by seeking past the end becomes
    // zeros: 4 bytes at 12 in a 10-byte file make it 16.
    if (file->bytes.size() < end) file->bytes.resize(end, '\0');
    memcpy(&file->bytes[static_cast<size_t>(file->at)], data, static_cast<size_t>(count));
    file->at = end;
    return count;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->at : file->bytes.size();
    file->at = base + offset;
    return file->at;
}

// Frees nothing: the bytes belong to the caller, who can read them after TIFFClose.
int Close(thandle_t) { return 0; }

toff_t Size(thandle_t handle) { return static_cast<TiffMemoryFile*>(handle)->bytes.size(); }

}  // namespace

TIFF* OpenTiffInMemory(TiffMemoryFile* file, const char* mode, TIFFOpenOptions* options) {
    // The nulls are the map and unmap callbacks, so access goes through Read; `file` must outlive
    // the handle.
    return TIFFClientOpenExt("memory", mode, file, Read, Write, Seek, Close, Size, nullptr, nullptr, options);
}
