// GIF: a header and the logical screen, then blocks (extensions and
// images, each of length-prefixed sub-blocks) up to the trailer.
#ifndef QUARVELTON_HOST_FORMAT_GIF_FORMAT_H
#define QUARVELTON_HOST_FORMAT_GIF_FORMAT_H

#include <string>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"

// Every block whole up to the trailer (bytes after it are not the image's),
// with an image; the logical screen's size; the frames counted. A file whose
// first image is whole is whole for the host, which converts that image
// only: one cut later, or missing only its trailer, is given to the decoder
// up to its last whole image with a trailer after it (gifEndsAt).
void WalkGif(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// The file's first `endsAt` bytes and a trailer.
std::string GifWithTrailer(const ByteSource& file, uint64_t endsAt);

#endif
