// What the host checks of an output it has just written, from the file's
// own bytes, before the file may take OUT's place: encoders that meet a
// full disk or a failing device do not always say so.
#ifndef QUARVELTON_HOST_FORMAT_WRITTEN_CHECK_H
#define QUARVELTON_HOST_FORMAT_WRITTEN_CHECK_H

#include <stdint.h>

#include <string>

#include "host/format/file_facts.h"
#include "host/format/image_format.h"

// Why `written` (the whole walk of the file) is not the image meant: a file
// of `format`, whole, `width` x `height`, holding the metadata `carried`
// put in. Empty when it is.
std::wstring WrittenFileFault(const FileFacts& written, const FormatInfo& format, uint32_t width, uint32_t height,
                              const ImageMetadata& carried);

#endif
