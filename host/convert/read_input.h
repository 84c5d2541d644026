// Reading one input: its own bytes walked and checked before the platform's
// decoder is given it, then the decoder opened. On a worker thread.
#ifndef QUARVELTON_HOST_CONVERT_READ_INPUT_H
#define QUARVELTON_HOST_CONVERT_READ_INPUT_H

#include <stdint.h>

#include <string>

#include "host/codec/image_reader.h"
#include "host/format/file_facts.h"
#include "host/system/report.h"

// An input file of at most this many bytes is read into memory once, for
// the walk and the decoder both: its bytes are read once, and the decoder
// decodes exactly what was checked. A larger one is read from the file twice.
constexpr uint64_t kReadWholeUpTo = uint64_t{64} << 20;

// What opening a file of `fileBytes` holds of it in memory until its decoder closes.
uint64_t BytesReadWhole(uint64_t fileBytes);

// Opens IN and checks it before any row is decoded: its structure and its
// declared size against `maxPixels` by its own bytes, before the platform's
// decoder is given it; then the notes its frames and depth call for. Its
// metadata, for the outputs, into *metadata, and what the decoder reads
// into memory beside the pixels into *decoderBytes. False, with the failure
// noted, when it cannot be converted.
bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, uint64_t* decoderBytes, Report* report);

#endif
