// Reading one input: its own bytes walked and checked before the platform's
// decoder is given it, then the decoder opened. On a worker thread.
#ifndef QUARVELTON_HOST_CONVERT_READ_INPUT_H
#define QUARVELTON_HOST_CONVERT_READ_INPUT_H

#include <stdint.h>

#include <string>

#include "host/codec/wic_image.h"
#include "host/format/file_facts.h"
#include "host/system/report.h"

// What IN's header declares, read from its own bytes without decoding: its
// pixels (0 when it cannot tell) and what the platform's decoder reads into
// memory beside them. For what a run sets aside before it starts the decoder.
struct DeclaredSize {
    uint64_t pixels = 0, decoderBytes = 0;
};
DeclaredSize DeclaredSizeOf(const std::wstring& in);

// Opens IN and checks it before any row is decoded: its structure and its
// declared size against `maxPixels` by its own bytes, before the platform's
// decoder is given it; then the notes its frames and depth call for. Its
// metadata, for the outputs, into *metadata, and what the decoder reads
// into memory beside the pixels into *decoderBytes. False, with the failure
// noted, when it cannot be converted.
bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, uint64_t* decoderBytes, Report* report);

#endif
