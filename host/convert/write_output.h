// Writing one output: the mode its pass applies set up, its folder made,
// and the encoding into a temporary file beside OUT that takes OUT's place
// only when complete, with what of the input's metadata the format carries.
#ifndef QUARVELTON_HOST_CONVERT_WRITE_OUTPUT_H
#define QUARVELTON_HOST_CONVERT_WRITE_OUTPUT_H

#include <functional>
#include <string>

#include "extract/extract_mode.h"
#include "host/codec/palette.h"
#include "host/codec/image_reader.h"
#include "host/codec/image_writer.h"
#include "host/codec/png_image_writer.h"
#include "host/convert/conversion_options.h"
#include "host/format/file_facts.h"
#include "host/plan/run_plan.h"
#include "host/system/report.h"
#include "host/system/settings_directory.h"

// The mode the module applies to `planned`: its own, written to the settings
// file first, or the saved one; and the folder OUT goes in, made. False,
// with the failure noted, when either cannot be done. Before each pass.
bool PrepareOutput(const PlannedInput& input, const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report);

// Writes the rows of one output into an encoder: from a finished pass, or
// from the pass itself.
using FillRows = std::function<bool(RowWriter* writer, std::wstring* error)>;


// Writes `planned.out` through a temporary file beside it that takes OUT's
// place only when complete: an image of `reader`'s size and alpha, its rows
// from `fill`, then what of the input's `metadata` the format carries; a
// PNG indexed with `palette` when there is one. Notes what the format could
// not keep (its text and time chunks too when the options ask) and the
// "wrote" line. False, with the failure
// noted (naming OUT), when it could not be written.
bool WriteOutput(IWICImagingFactory* factory, const PlannedInput& input, const PlannedOutput& planned,
                 const ImageReader& reader,
                 const ImageMetadata& metadata, ExtractMode applied, const OutputOptions& options, const FillRows& fill,
                 const Palette* palette, Report* report);

#endif
