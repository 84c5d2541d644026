// What of an input's metadata goes into an output of a given format: only
// what the format carries and what still describes the pixels written, which
// are RGB and filtered. Everything else is named, so that the host can say
// in one line what it did not carry over.
#ifndef QUARVELTON_HOST_FORMAT_CARRIED_METADATA_H
#define QUARVELTON_HOST_FORMAT_CARRIED_METADATA_H

#include <string>
#include <vector>

#include "host/format/file_facts.h"
#include "host/format/image_format.h"

struct CarriedMetadata {
    ImageMetadata metadata;             // for the output's container
    std::vector<std::wstring> dropped;  // what is not carried, each with why where it is not plain
};

// What of `input` goes into `output`. The text and time chunks, which do not
// change how the image looks, are among what is dropped only when
// `withTextAndTime`: named on every file, they would drown the lines that matter.
CarriedMetadata MetadataFor(const ImageMetadata& input, const FormatInfo& output, bool withTextAndTime);

// The names as one list for a line, each once in the order first met, with
// how many times where it came more than once: "gAMA, tEXt (200000 times)".
std::wstring ListedOnce(const std::vector<std::wstring>& names);

#endif
