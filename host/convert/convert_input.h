// One input's conversion, as the run schedules it: opened and checked, its
// pixels held when there is room, each output's pass into a buffer that is
// then encoded or, where there is no room for one, straight into the
// encoder; an opaque PNG of few colours written indexed either way. What it
// says is kept until the input's turn to be reported. The scheduler decides
// when each step runs and on which thread; none of them takes a lock.
#ifndef QUARVELTON_HOST_CONVERT_CONVERT_INPUT_H
#define QUARVELTON_HOST_CONVERT_CONVERT_INPUT_H

#include <stdint.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "host/codec/image_reader.h"
#include "host/codec/image_writer.h"
#include "host/convert/conversion_options.h"
#include "host/format/file_facts.h"
#include "host/plan/run_plan.h"
#include "host/system/report.h"

// The bytes one output's view holds, 32 bits a pixel.
uint64_t ViewBytes(uint64_t pixels);

class InputConversion {
   public:
    InputConversion(const PlannedInput& input, const ConversionOptions& options);

    const PlannedInput& input() const { return input_; }
    size_t count() const { return input_.outputs.size(); }
    uint64_t pixels() const { return reader_.pixels(); }

    // Before anything is opened. Whether the plan refused the input: its
    // line is kept, and every output fails.
    bool RefusedByPlan();
    // Whether every output is left as it is (--skip-existing): each one's
    // line is kept, what a killed run left beside it removed.
    bool AllLeftAsTheyAre();

    // On a worker. Opens and checks the input; with `hold`, decodes it into
    // memory. False, with the failure kept, when it cannot be converted.
    // *decoderBytes: what the decoder holds beside the pixels until it closes.
    bool Open(IWICImagingFactory* factory, uint64_t* decoderBytes);
    enum class Held { Yes, NoRoom, Failed };
    Held Hold();

    // On the module's thread, for a held input. Output `i`'s pass into its
    // buffer (Buffered: to be encoded), or into its encoder (Written) where
    // the process has no room for the buffer; Failed, with the line kept.
    enum class Outcome { Buffered, Written, Failed, LeftAsItIs };
    Outcome FilterIntoView(size_t i, IWICImagingFactory* factory, const std::wstring& label);
    // On a worker: output `i`'s buffer encoded, then let go.
    bool EncodeView(size_t i, IWICImagingFactory* factory);
    // Output `i` failed after its pass (it could not be queued): its line kept, its buffer let go.
    void NoteFailure(size_t i, const std::exception& failure);

    // On the module's thread, for an input not held: each output's pass
    // straight into its encoder, one after the other (the views of
    // --mode all from one decode held for them where there is room). The
    // number of outputs that failed.
    int Stream(IWICImagingFactory* factory, const std::wstring& label);

    void Close() { reader_.Close(); }
    // What opening and writing each output said, in that order; with `quiet`, failures only.
    void Emit(bool quiet);

   private:
    void LeaveAsItIs(size_t i);
    bool StreamOutput(size_t i, IWICImagingFactory* factory, const std::wstring& label);
    bool StreamInto(size_t i, IWICImagingFactory* factory, const std::wstring& label);
    Outcome FilterOrStream(size_t i, IWICImagingFactory* factory, const std::wstring& label);
    bool Pass(size_t i, const std::function<bool(const uint8_t*, std::wstring*)>& sink, const std::wstring& label,
              std::wstring* error);

    const PlannedInput& input_;
    const ConversionOptions& options_;
    ImageReader reader_;
    ImageMetadata metadata_;
    Report opening_;                           // what opening and decoding it said
    std::vector<Report> written_;              // what writing each output said
    std::vector<ExtractMode> applied_;         // the mode each output's pass applied
    std::vector<std::vector<uint8_t>> views_;  // each output's filtered pixels, until written
};

#endif
