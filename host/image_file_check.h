// What an image file says of itself before any codec reads it: its format
// by its first bytes, and whether it is whole. The platform's decoders take
// some truncated files for another format or none, and decode others to
// their end with the missing rows made up, without a word.
#ifndef QUARVELTON_HOST_IMAGE_FILE_CHECK_H
#define QUARVELTON_HOST_IMAGE_FILE_CHECK_H

#include <stdint.h>

#include <string>

// "PNG", "JPEG", "GIF", "BMP" or "TIFF" by the file's signature; empty when
// the file has none of them (or cannot be read).
std::wstring SniffedFormat(const std::wstring& path);

// Empty when the file's structure is whole as far as its format shows it;
// else why not ("it ends inside a chunk", "it has no end marker", ...).
std::wstring WhyIncomplete(const std::wstring& path, const std::wstring& format);

// The number of pixels the file's header declares (a GIF's logical
// screen, a TIFF's first page), read without decoding, in a format its
// signature names; 0 when it cannot tell. For what a run sets aside before it
// starts the decoder.
uint64_t DeclaredPixels(const std::wstring& path);

#endif
