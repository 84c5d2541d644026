/*
 * Carries one input through its conversion, either buffered or streamed. After Open, a successful
 * Hold leads to FilterIntoView, which fills a view for an output, and EncodeView, which writes
 * that view and frees it; without a hold, Stream sends the module's rows directly into the
 * encoder. FilterIntoView also falls back to streaming when its buffer cannot be allocated.
 * Reports, applied modes and views are kept in vectors that share the output's index.
 * PrepareOutput must precede the passes of an output, since they read their mode from the settings
 * folder.
 */
#include "host/convert/convert_input.h"

#include <string.h>

#include <new>
#include <stdexcept>

#include "host/codec/palette.h"
#include "host/convert/read_input.h"
#include "host/convert/row_transfer.h"
#include "host/convert/temporary_output.h"
#include "host/convert/write_output.h"
#include "host/format/image_format.h"
#include "host/plan/modes.h"
#include "host/system/fault_point.h"
#include "host/system/interruption.h"
#include "host/system/text.h"

namespace {

// After "not enough memory to ...": which budget ran out.
const wchar_t kNoRoom[] = L" (the process has no room left, whatever --memory allows)";

// The line for what ended one input's step `doing` ("convert it"): the
// process out of memory, as a rule. The batch goes on without it.
std::wstring FailureOf(const std::exception& failure, const std::wstring& doing) {
    // length_error is what a string or vector throws when asked for more than its maximum size, so
    // it is reported as lack of memory too.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr) {
        return L"not enough memory to " + doing + kNoRoom;
    }
    return L"cannot " + doing + L": " + Widen(failure.what(), kSystemCodePage);
}

// Said by a row sink that has seen enough: the pass stops there.
const wchar_t kTooManyColours[] = L"more than 256 colours";

}  // namespace

// At 32 bits a pixel, 1,000,000 pixels take 4,000,000 bytes.
uint64_t ViewBytes(uint64_t pixels) { return pixels * kRowBytesPerPixel; }

// The input and the options are kept by reference and must outlive this object. The three vectors
// get their full size here, so output `i` can be used in each without a check. Red is only a
// placeholder until PrepareOutput sets the applied mode.
InputConversion::InputConversion(const PlannedInput& input, const ConversionOptions& options)
    : input_(input), options_(options), written_(input.outputs.size()), applied_(input.outputs.size(), Red),
      views_(input.outputs.size()) {}

bool InputConversion::RefusedByPlan() {
    if (!input_.refused) return false;
    opening_.Note(*input_.refused);
    return true;
}

// An output that exists and is left as it is: what a killed run left beside
// it goes, as for one written now.
void InputConversion::LeaveAsItIs(size_t i) {
    const PlannedOutput& output = input_.outputs[i];
    const FormatInfo* format = FormatOfName(output.out);
    // A name of no known format skips the cleaning, but its notice is still kept.
    if (format != nullptr) RemoveStaleTemporaries(output.out, *format);
    written_[i].Note({output.out, L"skipped: it exists (--skip-existing)", Severity::Notice});
}

bool InputConversion::AllLeftAsTheyAre() {
    // The first loop only looks, so nothing is removed or noted unless every output is skipped. A
    // mixed input returns false, and its skipped outputs are handled one at a time by
    // FilterIntoView or Stream.
    for (const PlannedOutput& output : input_.outputs) {
        if (!output.skipped) return false;
    }
    for (size_t i = 0; i < count(); ++i) LeaveAsItIs(i);
    return true;
}

bool InputConversion::Open(IWICImagingFactory* factory, uint64_t* decoderBytes) {
    bool ok = false;
    try {
        ok = OpenInput(factory, input_.path, options_.maxPixels, &reader_, &metadata_, decoderBytes, &opening_);
    } catch (const std::exception& failure) {
        opening_.Note({input_.path, FailureOf(failure, L"open it")});
    }
    // A failure closes the reader here; on success it stays open for Hold or Stream.
    if (!ok) reader_.Close();
    return ok;
}

// Yes leaves the rows in memory with the decoder closed. NoRoom returns from its handler without
// closing the reader, so that the input can still be streamed; Failed closes it. The bad_alloc
// handler has to stand before the one for std::exception, its base, or NoRoom would never be
// returned.
InputConversion::Held InputConversion::Hold() {
    try {
        std::wstring error;
        FaultPoint(L"hold", input_.path);
        const bool held = reader_.Hold(&error);
        reader_.CloseDecoder();  // its rows are held, or it failed
        if (held) return Held::Yes;
        opening_.Note({input_.path, error});
    } catch (const std::bad_alloc&) {
        return Held::NoRoom;  // the process has no room for it: row by row, as a larger one
    } catch (const std::exception& failure) {
        opening_.Note({input_.path, FailureOf(failure, L"open it")});
    }
    reader_.Close();
    return Held::Failed;
}

// The module's pass for output `i`, its rows into `sink`, after the mode it
// applies is set up and OUT's folder made.
bool InputConversion::Pass(size_t i, const RowSink& sink, const std::wstring& label, std::wstring* error) {
    const PlannedOutput& output = input_.outputs[i];
    // The mode is added only when there are several outputs, this one has its own mode and the
    // label is not empty: label L and mode name M give "L (M)".
    const std::wstring viewLabel =
        count() > 1 && output.mode && !label.empty() ? label + L" (" + ModeName(*output.mode) + L")" : label;
    FaultPoint(L"filter", input_.path);
    return FilterRows(options_.module->proc, &reader_, sink, options_.settings->ansi.c_str(), viewLabel, error);
}

InputConversion::Outcome InputConversion::FilterIntoView(size_t i, IWICImagingFactory* factory,
                                                         const std::wstring& label) {
    if (input_.outputs[i].skipped) {
        LeaveAsItIs(i);
        return Outcome::LeftAsItIs;
    }
    try {
        return FilterOrStream(i, factory, label);
    } catch (const std::exception& failure) {
        NoteFailure(i, failure);
        return Outcome::Failed;
    }
}

void InputConversion::NoteFailure(size_t i, const std::exception& failure) {
    // Swapping with an empty vector gives the memory back, which clear() need not do. It comes
    // first, so that the message built next has room even when memory ran out.
    std::vector<uint8_t>().swap(views_[i]);
    written_[i].Note({input_.path, FailureOf(failure, L"convert it to " + input_.outputs[i].out)});
}

InputConversion::Outcome InputConversion::FilterOrStream(size_t i, IWICImagingFactory* factory,
                                                         const std::wstring& label) {
    std::vector<uint8_t>& view = views_[i];
    // An interruption fails without a line; PrepareOutput leaves its own line in the report when
    // it fails.
    if (Interrupted() || !PrepareOutput(input_, input_.outputs[i], *options_.settings, &applied_[i], &written_[i])) {
        return Outcome::Failed;
    }
    try {
        // The whole view is allocated before the pass, so running out of memory is known before a
        // row is filtered. StreamOutput can start at once because the mode and the folder are
        // already set up.
        view.resize(ViewBytes(reader_.pixels()));
    } catch (const std::bad_alloc&) {
        return StreamOutput(i, factory, label) ? Outcome::Written : Outcome::Failed;
    }
    const size_t rowBytes = static_cast<size_t>(reader_.width) * kRowBytesPerPixel;
    size_t row = 0;
    const RowSink sink = [&](const uint8_t* pixels, std::wstring*) {
        // Rows are placed by order of arrival: for a width of 3, a row is 12 bytes and rows start
        // at 0, 12 and 24. The pass must therefore deliver them from the top, once each.
        memcpy(view.data() + rowBytes * row++, pixels, rowBytes);
        return true;
    };
    std::wstring error;
    if (!Pass(i, sink, label, &error)) {
        if (!Interrupted()) written_[i].Note({input_.path, error});
        std::vector<uint8_t>().swap(view);
        return Outcome::Failed;
    }
    return Outcome::Buffered;
}

bool InputConversion::EncodeView(size_t i, IWICImagingFactory* factory) {
    const PlannedOutput& output = input_.outputs[i];
    const std::vector<uint8_t>& pixels = views_[i];
    const size_t rowBytes = static_cast<size_t>(reader_.width) * kRowBytesPerPixel;
    const FillRows fill = [&](RowWriter* writer, std::wstring* error) {
        for (int32_t y = 0; y < reader_.height; ++y) {
            // Asked before each row, so a stop does not wait for the whole image.
            if (Interrupted()) {
                *error = L"interrupted";
                return false;
            }
            if (y == 0) FaultPoint(L"encode", input_.path);
            if (!writer->WriteRow(pixels.data() + rowBytes * static_cast<size_t>(y), error)) return false;
        }
        return true;
    };
    bool ok = false;
    try {
        // An opaque PNG of few colours is written indexed.
        Palette palette;
        // Collect runs only when the format and the lack of alpha allow an indexed file. If either
        // test fails, WriteOutput gets no palette. The palette is declared outside the call
        // because only its address is passed.
        const bool indexed = MayWriteIndexed(*FormatOfName(output.out), reader_.alpha) &&
                             palette.Collect(pixels.data(), pixels.size() / kRowBytesPerPixel);
        ok = WriteOutput(factory, input_, output, reader_, metadata_, applied_[i], options_.output, fill,
                         indexed ? &palette : nullptr, &written_[i]);
    } catch (const std::exception& failure) {
        written_[i].Note({input_.path, FailureOf(failure, L"write " + output.out)});
    }
    // Let go whether or not the write succeeded, and only now, because `fill` reads from it
    // through `pixels`.
    std::vector<uint8_t>().swap(views_[i]);
    return ok;
}

// One output straight from the pass into its encoder, on this thread. An
// opaque PNG first gets a pass that only counts its colours, so that it is
// written indexed, as from a buffer.
bool InputConversion::StreamOutput(size_t i, IWICImagingFactory* factory, const std::wstring& label) {
    try {
        return StreamInto(i, factory, label);
    } catch (const std::exception& failure) {
        written_[i].Note({input_.path, FailureOf(failure, L"convert it to " + input_.outputs[i].out)});
        return false;
    }
}

// May run the module twice: once to collect colours and once to write. Both passes rely on the
// same PrepareOutput, so the settings must not change between them, or the palette would not match
// the rows written.
bool InputConversion::StreamInto(size_t i, IWICImagingFactory* factory, const std::wstring& label) {
    const PlannedOutput& output = input_.outputs[i];
    std::wstring error;
    Palette palette;
    const Palette* indexed = nullptr;
    if (MayWriteIndexed(*FormatOfName(output.out), reader_.alpha)) {
        palette.Start();
        const size_t width = static_cast<size_t>(reader_.width);
        const RowSink countColours = [&](const uint8_t* pixels, std::wstring* why) {
            if (palette.Add(pixels, width)) return true;
            *why = kTooManyColours;
            return false;
        };
        // A pass stopped by kTooManyColours is no failure: `indexed` stays null and the output is
        // written without a palette. The reason is recognised by its text, so the pass has to hand
        // the sink's message back unchanged. Another error ends the output here.
        if (Pass(i, countColours, label, &error)) {
            palette.Finish();
            indexed = &palette;
        } else if (error != kTooManyColours) {
            if (!Interrupted()) written_[i].Note({input_.path, error});
            return false;
        }
    }
    // The module's pass runs inside WriteOutput, when it calls this to get its rows; a failed
    // WriteRow stops the pass through the sink's false.
    const FillRows fill = [&](RowWriter* writer, std::wstring* why) {
        bool first = true;
        const RowSink sink = [&](const uint8_t* pixels, std::wstring* e) {
            if (first) FaultPoint(L"encode", input_.path);
            first = false;
            return writer->WriteRow(pixels, e);
        };
        return Pass(i, sink, label, why);
    };
    return WriteOutput(factory, input_, output, reader_, metadata_, applied_[i], options_.output, fill,
                       indexed, &written_[i]);
}

int InputConversion::Stream(IWICImagingFactory* factory, const std::wstring& label) {
    std::wstring error;
    bool ok = true;
    // A single output needs only its own decoding, so holding the rows is tried only for several.
    if (count() > 1) {
        try {
            ok = reader_.Hold(&error);
        } catch (const std::bad_alloc&) {
            // No room for one decode: each view decodes the file again.
        }
        if (!ok) opening_.Note({input_.path, error});
    }
    // When holding fails for a reason other than memory, no output can be made and all of them
    // count: three outputs give 3.
    int failures = ok ? 0 : static_cast<int>(count());
    for (size_t i = 0; i < count() && ok && !Interrupted(); ++i) {
        // Passed over before PrepareOutput, so a skipped output neither changes the settings file
        // nor counts as a failure.
        if (input_.outputs[i].skipped) {
            LeaveAsItIs(i);
            continue;
        }
        if (!PrepareOutput(input_, input_.outputs[i], *options_.settings, &applied_[i], &written_[i]) ||
            !StreamOutput(i, factory, label)) {
            ++failures;
            ok = false;
        }
    }
    return failures;
}

// Lines follow the plan's order of outputs, whichever finished first.
void InputConversion::Emit(bool quiet) {
    opening_.Emit(quiet);
    for (Report& report : written_) report.Emit(quiet);
}
