// GIF: a header and the logical screen, then blocks (extensions and
// images, each of length-prefixed sub-blocks) up to the trailer.
#ifndef QUARVELTON_HOST_FORMAT_GIF_FORMAT_H
#define QUARVELTON_HOST_FORMAT_GIF_FORMAT_H

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"

// Every block whole up to the trailer (bytes after it are not the image's),
// with an image; the logical screen's size; the frames counted.
void WalkGif(const ByteSource& file, WalkDepth depth, FileFacts* facts);

#endif
