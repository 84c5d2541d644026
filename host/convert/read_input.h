// Reading one input: its own bytes walked and checked before the platform's
// decoder is given it, then the decoder opened. On a worker thread.
#ifndef QUARVELTON_HOST_CONVERT_READ_INPUT_H
#define QUARVELTON_HOST_CONVERT_READ_INPUT_H

#include <stdint.h>

#include <string>

#include "host/codec/image_reader.h"
#include "host/format/file_facts.h"
#include "host/system/report.h"

// Opens IN and checks it before any row is decoded: its structure and its
// declared size against `maxPixels` by its own bytes, before the platform's
// decoder is given it; then the notes its frames and depth call for. Its
// metadata, for the outputs, into *metadata, and what the decoder reads
// into memory beside the pixels into *decoderBytes. False, with the failure
// noted, when it cannot be converted.
bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, uint64_t* decoderBytes, Report* report);

#endif
