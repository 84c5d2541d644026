// The steps of converting one input, each on whichever thread the run gives
// it: opening and checking the input, the module's pass over it (on the
// module's thread only), and writing one output beside its final name. Each
// says what it has to say into the input's Report.
#ifndef QUARVELTON_HOST_CONVERSION_H
#define QUARVELTON_HOST_CONVERSION_H

#include <functional>
#include <string>

#include "extract/extract_mode.h"
#include "host/format/file_facts.h"
#include "host/report.h"
#include "host/run_plan.h"
#include "host/settings_directory.h"
#include "host/wic_image.h"
#include "plugin/quarvelton.h"

// The pixels IN's header declares, read from its own bytes without
// decoding; 0 when it cannot tell. For what a run sets aside before it
// starts the decoder.
uint64_t DeclaredPixels(const std::wstring& in);

// Opens IN and checks it before any row is decoded: its structure and its
// declared size against `maxPixels` by its own bytes, before the platform's
// decoder is given it; then the notes its frames and depth call for. Its
// metadata, for the outputs, into *metadata. False, with the failure noted,
// when it cannot be converted.
bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, Report* report);

// The mode the module applies to `planned`: its own, written to the settings
// file first, or the saved one; and the folder OUT goes in, made. False,
// with the failure noted, when either cannot be done. Before each pass.
bool PrepareOutput(const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report);

// Writes the rows of one output into an encoder: from a finished pass, or
// from the pass itself.
using FillRows = std::function<bool(ImageWriter* writer, std::wstring* error)>;

// Writes `planned.out` through a temporary file beside it that takes OUT's
// place only when complete: an image of `reader`'s size and alpha, its rows
// from `fill`, then what of the input's `metadata` the format carries; a
// PNG indexed with `palette` when there is one. Notes what the format could
// not keep and, unless `quiet`, the "wrote" line. False, with the failure
// noted (naming OUT), when it could not be written.
bool WriteOutput(IWICImagingFactory* factory, const PlannedOutput& planned, const ImageReader& reader,
                 const ImageMetadata& metadata, ExtractMode applied, bool quiet, const FillRows& fill,
                 const Palette* palette, Report* report);

// One line for a failed step of IN.
void NoteFailure(const PlannedOutput& planned, const std::wstring& error, Report* report);

// The name of a mode as the command line and the reports spell it.
std::wstring ModeName(int mode);

#endif
