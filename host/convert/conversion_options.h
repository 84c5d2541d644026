// What every input's conversion of a run is given: the module, the settings
// folder it reads, the size it refuses above and what the lines name.
#ifndef QUARVELTON_HOST_CONVERT_CONVERSION_OPTIONS_H
#define QUARVELTON_HOST_CONVERT_CONVERSION_OPTIONS_H

#include <stdint.h>

#include "host/codec/png_image_writer.h"
#include "host/system/filter_module.h"
#include "host/system/settings_directory.h"

// How outputs are written, the same for every output of a run.
struct OutputOptions {
    bool withTextAndTime = false;  // the text and time chunks named among what an output does not carry
    PngOutputOptions png;          // a PNG's compression
};

struct ConversionOptions {
    const FilterModule* module = nullptr;
    const SettingsDirectory* settings = nullptr;
    uint64_t maxPixels = 0;        // larger images are refused
    OutputOptions output;
};

#endif
