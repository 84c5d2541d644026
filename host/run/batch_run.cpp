#include "host/run/batch_run.h"

#include <string.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "host/codec/palette.h"
#include "host/codec/wic_image.h"
#include "host/convert/read_input.h"
#include "host/convert/row_transfer.h"
#include "host/convert/temporary_output.h"
#include "host/convert/write_output.h"
#include "host/format/image_format.h"
#include "host/plan/modes.h"
#include "host/plan/run_plan.h"
#include "host/run/memory_budget.h"
#include "host/run/worker_pool.h"
#include "host/system/fault_point.h"
#include "host/system/interruption.h"
#include "host/system/paths.h"
#include "host/system/progress_line.h"
#include "host/system/report.h"
#include "host/system/text.h"

namespace {

enum class Stage {
    Waiting,    // not started
    Decoding,   // on a worker: opened, checked and decoded into memory
    Decoded,    // waiting for the module's passes
    Streaming,  // not held: opened, to be filtered row by row into its encoder
    Filtering,  // the module's passes running; outputs already filtered are being written
    Encoding,   // every pass run; outputs still being written
    Done,       // every output written, or failed
};

struct Job {
    const PlannedOutput* outputs = nullptr;
    size_t count = 0;
    std::wstring name;  // the input, for the progress line

    // Guarded by the batch's lock.
    Stage stage = Stage::Waiting;
    uint64_t bytes = 0;    // set aside in the budget for its pixels
    size_t encoding = 0;   // outputs being written
    int failures = 0;

    ImageReader reader;
    ImageMetadata metadata;
    Report opening;                            // what opening and decoding it said
    std::vector<Report> written;               // what writing each output said
    std::vector<ExtractMode> applied;          // the mode each output's pass applied
    std::vector<std::vector<uint8_t>> views;   // each output's filtered pixels, until written
};

uint64_t ImageBytes(uint64_t pixels) { return pixels * kRowBytesPerPixel; }

// What a job of `count` outputs holds at most: its decode and one buffer an
// output, and what the decoder reads into memory beside the pixels.
uint64_t Footprint(uint64_t pixels, size_t count, uint64_t decoderBytes) {
    return ImageBytes(pixels) * (1 + count) + decoderBytes;
}

// After "not enough memory to ...": which budget ran out.
const wchar_t kNoRoom[] = L" (the process has no room left, whatever --memory allows)";

// The line for what ended one input's step `doing` ("convert it"): the
// process out of memory, as a rule. The batch goes on without it.
std::wstring FailureOf(const std::exception& failure, const std::wstring& doing) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr) {
        return L"not enough memory to " + doing + kNoRoom;
    }
    return L"cannot " + doing + L": " + Widen(failure.what(), CP_ACP);
}

// Said by a row sink that has seen enough: the pass stops there.
const wchar_t kTooManyColours[] = L"more than 256 colours";

class Lock {
   public:
    explicit Lock(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
    ~Lock() { LeaveCriticalSection(section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION* section_;
};

class Batch {
   public:
    Batch(const std::vector<PlannedOutput>& outputs, const BatchOptions& options);
    ~Batch() {
        pool_.Stop();  // before the lock its tasks take goes
        DeleteCriticalSection(&lock_);
    }
    int Run();

   private:
    // On a worker.
    void Decode(Job* job, IWICImagingFactory* factory);
    void Encode(Job* job, size_t view, IWICImagingFactory* factory);
    // On the module's thread.
    void Admit();
    bool FailsBeforeStart(Job* job);
    static void LeaveAsItIs(Job* job, size_t i);
    bool AllLeftAsTheyAre(Job* job);
    bool FilterNext();
    void Filter(Job* job);
    enum class Outcome { Buffered, Written, Failed };
    Outcome FilterIntoView(Job* job, size_t i, const std::wstring& label);
    Outcome FilterOrStream(Job* job, size_t i, const std::wstring& label);
    void Stream(Job* job);
    bool StreamOutput(Job* job, size_t i, const std::wstring& label);
    bool StreamInto(Job* job, size_t i, const std::wstring& label);
    bool Pass(Job* job, size_t i, const RowSink& sink, const std::wstring& label, std::wstring* error);
    bool ReportFinished();
    void EmitStarted();
    void Emit(Job* job) const;
    void ShowWhereItIs();
    std::wstring Label(const Job& job) const;
    Stage StageOf(const Job& job);
    void Finish(Job* job, uint64_t released, int failures);

    const BatchOptions& options_;
    std::vector<std::unique_ptr<Job>> jobs_;
    size_t nextAdmit_ = 0, nextFilter_ = 0, nextReport_ = 0;  // job indices, each only moving on
    CRITICAL_SECTION lock_{};
    MemoryBudget budget_;  // guarded by lock_
    int failures_ = 0;
    IWICImagingFactory* factory_ = nullptr;  // this thread's, for an input converted row by row
    WorkerPool pool_;  // last: its workers stop before the jobs go
};

Batch::Batch(const std::vector<PlannedOutput>& outputs, const BatchOptions& options)
    : options_(options), budget_(options.memoryBytes) {
    InitializeCriticalSection(&lock_);
    for (size_t first = 0; first < outputs.size();) {
        size_t end = first + 1;
        while (end < outputs.size() && outputs[end].in == outputs[first].in) ++end;
        std::unique_ptr<Job> job(new Job);
        job->outputs = &outputs[first];
        job->count = end - first;
        job->name = FileNameOf(outputs[first].in);
        job->written.resize(job->count);
        job->applied.resize(job->count, Red);
        job->views.resize(job->count);
        jobs_.push_back(std::move(job));
        first = end;
    }
}

Stage Batch::StageOf(const Job& job) {
    Lock lock(&lock_);
    return job.stage;
}

// Lets go of `released` bytes of the job's and counts its failures; the job
// is done once none of its outputs is still being written.
void Batch::Finish(Job* job, uint64_t released, int failures) {
    Lock lock(&lock_);
    budget_.Release(released);
    job->bytes -= released;
    job->failures += failures;
    job->stage = job->encoding == 0 ? Stage::Done : Stage::Encoding;
}

void Batch::Decode(Job* job, IWICImagingFactory* factory) {
    const std::wstring& in = job->outputs[0].in;
    bool ok = false, held = false;
    uint64_t needed = 0, decoderBytes = 0;
    try {
        ok = OpenInput(factory, in, options_.maxPixels, &job->reader, &job->metadata, &decoderBytes, &job->opening);
        needed = ok ? Footprint(job->reader.pixels(), job->count, decoderBytes) : 0;
        held = ok && budget_.Fits(needed);
        if (held) {
            try {
                std::wstring error;
                FaultPoint(L"hold", in);
                if (!job->reader.Hold(&error)) {
                    job->opening.Note({in, error});
                    ok = false;
                }
                job->reader.CloseDecoder();
                needed -= decoderBytes;  // the decoder is gone; its rows are held
            } catch (const std::bad_alloc&) {
                held = false;  // the process has no room for it: row by row, as a larger one
            }
        }
    } catch (const std::exception& failure) {
        job->opening.Note({in, FailureOf(failure, L"open it")});
        ok = false;
    }
    if (!ok) job->reader.Close();
    Lock lock(&lock_);
    // What the header declared is now known for certain.
    budget_.Settle(job->bytes, ok ? needed : 0);
    job->bytes = ok ? needed : 0;
    if (!ok) job->failures = static_cast<int>(job->count);
    job->stage = !ok ? Stage::Done : held ? Stage::Decoded : Stage::Streaming;
}

void Batch::Encode(Job* job, size_t view, IWICImagingFactory* factory) {
    const PlannedOutput& planned = job->outputs[view];
    const std::vector<uint8_t>& pixels = job->views[view];
    const size_t rowBytes = static_cast<size_t>(job->reader.width) * kRowBytesPerPixel;
    const FillRows fill = [&](ImageWriter* writer, std::wstring* error) {
        for (int32_t y = 0; y < job->reader.height; ++y) {
            if (Interrupted()) {
                *error = L"interrupted";
                return false;
            }
            if (y == 0) FaultPoint(L"encode", planned.in);
            if (!writer->WriteRow(pixels.data() + rowBytes * static_cast<size_t>(y), error)) return false;
        }
        return true;
    };
    bool ok = false;
    try {
        // An opaque PNG of few colours is written indexed.
        Palette palette;
        const bool indexed = MayWriteIndexed(*FormatOfName(planned.out), job->reader.alpha) &&
                             palette.Collect(pixels.data(), pixels.size() / kRowBytesPerPixel);
        ok = WriteOutput(factory, planned, job->reader, job->metadata, job->applied[view], options_.withTextAndTime, fill,
                         indexed ? &palette : nullptr, &job->written[view]);
    } catch (const std::exception& failure) {
        job->written[view].Note({planned.in, FailureOf(failure, L"write " + planned.out)});
    }
    std::vector<uint8_t>().swap(job->views[view]);
    Lock lock(&lock_);
    const uint64_t released = ImageBytes(job->reader.pixels());
    budget_.Release(released);
    job->bytes -= released;
    if (!ok) ++job->failures;
    if (--job->encoding == 0 && job->stage == Stage::Encoding) job->stage = Stage::Done;
}

// An input whose outputs the plan refused (its input a device, not a file;
// its format one the host does not write): every output of the job fails
// with the plan's first line, before anything is opened.
bool Batch::FailsBeforeStart(Job* job) {
    for (size_t i = 0; i < job->count; ++i) {
        if (!job->outputs[i].refused) continue;
        job->opening.Note(*job->outputs[i].refused);
        Lock lock(&lock_);
        job->failures = static_cast<int>(job->count);
        job->stage = Stage::Done;
        return true;
    }
    return false;
}

// An output that exists and is left as it is: what a killed run left beside
// it goes, as for one written now.
void Batch::LeaveAsItIs(Job* job, size_t i) {
    const PlannedOutput& planned = job->outputs[i];
    const FormatInfo* format = FormatOfName(planned.out);
    if (format != nullptr) RemoveStaleTemporaries(planned.out, *format);
    job->written[i].Note({planned.out, L"skipped: it exists (--skip-existing)", Severity::Notice});
}

// A job whose every output is left as it is: its input is not even opened.
bool Batch::AllLeftAsTheyAre(Job* job) {
    for (size_t i = 0; i < job->count; ++i) {
        if (!job->outputs[i].skipped) return false;
    }
    for (size_t i = 0; i < job->count; ++i) LeaveAsItIs(job, i);
    Lock lock(&lock_);
    job->stage = Stage::Done;
    return true;
}

// Starts decoding the next inputs, in order, while their pixels fit the budget.
void Batch::Admit() {
    while (nextAdmit_ < jobs_.size() && !Interrupted()) {
        Job* job = jobs_[nextAdmit_].get();
        if (AllLeftAsTheyAre(job) || FailsBeforeStart(job)) {
            ++nextAdmit_;
            continue;
        }
        const DeclaredSize declared = DeclaredSizeOf(job->outputs[0].in);
        // A header that tells nothing: the job counts as large until it is opened.
        const uint64_t bytes =
            declared.pixels > 0 ? Footprint(declared.pixels, job->count, declared.decoderBytes) : budget_.limit() + 1;
        {
            Lock lock(&lock_);
            if (!budget_.Reserve(bytes)) return;
            job->bytes = bytes;
            job->stage = Stage::Decoding;
        }
        pool_.Push([this, job](IWICImagingFactory* factory) { Decode(job, factory); }, false);
        ++nextAdmit_;
    }
}

// "[3/50 done] photo.png": the start of the progress line, at `job`.
std::wstring Batch::Label(const Job& job) const {
    return L"[" + std::to_wstring(nextReport_) + L"/" + std::to_wstring(jobs_.size()) + L" done] " + job.name;
}

// The module's pass for output `i` of `job`, its rows into `sink`, after
// the mode it applies is set up and OUT's folder made.
bool Batch::Pass(Job* job, size_t i, const RowSink& sink, const std::wstring& label, std::wstring* error) {
    const PlannedOutput& planned = job->outputs[i];
    const std::wstring viewLabel =
        job->count > 1 && planned.mode && !label.empty() ? label + L" (" + ModeName(*planned.mode) + L")" : label;
    FaultPoint(L"filter", planned.in);
    return FilterRows(options_.module->proc, &job->reader, sink, options_.settings->ansi.c_str(), viewLabel, error);
}

// One output of a decoded input: its pass into a buffer that a worker then
// encodes while the next pass runs. Where the process has no room for the
// buffer, the pass goes straight into the encoder instead.
Batch::Outcome Batch::FilterIntoView(Job* job, size_t i, const std::wstring& label) {
    const PlannedOutput& planned = job->outputs[i];
    try {
        return FilterOrStream(job, i, label);
    } catch (const std::exception& failure) {
        std::vector<uint8_t>().swap(job->views[i]);
        job->written[i].Note({planned.in, FailureOf(failure, L"convert it to " + planned.out)});
        return Outcome::Failed;
    }
}

Batch::Outcome Batch::FilterOrStream(Job* job, size_t i, const std::wstring& label) {
    const PlannedOutput& planned = job->outputs[i];
    std::vector<uint8_t>& view = job->views[i];
    if (Interrupted() || !PrepareOutput(planned, *options_.settings, &job->applied[i], &job->written[i])) {
        return Outcome::Failed;
    }
    try {
        view.resize(ImageBytes(job->reader.pixels()));
    } catch (const std::bad_alloc&) {
        return StreamOutput(job, i, label) ? Outcome::Written : Outcome::Failed;
    }
    const size_t rowBytes = static_cast<size_t>(job->reader.width) * kRowBytesPerPixel;
    size_t row = 0;
    const RowSink sink = [&](const uint8_t* pixels, std::wstring*) {
        memcpy(view.data() + rowBytes * row++, pixels, rowBytes);
        return true;
    };
    std::wstring error;
    if (!Pass(job, i, sink, label, &error)) {
        if (!Interrupted()) job->written[i].Note({planned.in, error});
        std::vector<uint8_t>().swap(view);
        return Outcome::Failed;
    }
    {
        Lock lock(&lock_);
        ++job->encoding;
    }
    try {
        pool_.Push([this, job, i](IWICImagingFactory* factory) { Encode(job, i, factory); }, true);
    } catch (...) {
        Lock lock(&lock_);
        --job->encoding;  // never to be encoded: the job must still end
        throw;
    }
    return Outcome::Buffered;
}

void Batch::Filter(Job* job) {
    {
        Lock lock(&lock_);
        job->stage = Stage::Filtering;
    }
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    int failures = 0;
    uint64_t released = ImageBytes(job->reader.pixels());  // the decode, once every pass is run
    for (size_t i = 0; i < job->count; ++i) {
        if (job->outputs[i].skipped) {
            LeaveAsItIs(job, i);
            released += ImageBytes(job->reader.pixels());  // the buffer it was given room for
            continue;
        }
        const Outcome outcome = FilterIntoView(job, i, label);
        if (outcome == Outcome::Buffered) continue;  // its buffer goes once written
        released += ImageBytes(job->reader.pixels());
        if (outcome == Outcome::Failed) ++failures;
    }
    job->reader.Close();
    Finish(job, released, failures);
}

// One output straight from the pass into its encoder, on this thread. An
// opaque PNG first gets a pass that only counts its colours, so that it is
// written indexed, as from a buffer.
bool Batch::StreamOutput(Job* job, size_t i, const std::wstring& label) {
    const PlannedOutput& planned = job->outputs[i];
    try {
        return StreamInto(job, i, label);
    } catch (const std::exception& failure) {
        job->written[i].Note({planned.in, FailureOf(failure, L"convert it to " + planned.out)});
        return false;
    }
}

bool Batch::StreamInto(Job* job, size_t i, const std::wstring& label) {
    const PlannedOutput& planned = job->outputs[i];
    std::wstring error;
    Palette palette;
    const Palette* indexed = nullptr;
    if (MayWriteIndexed(*FormatOfName(planned.out), job->reader.alpha)) {
        palette.Start();
        const size_t width = static_cast<size_t>(job->reader.width);
        const RowSink count = [&](const uint8_t* pixels, std::wstring* why) {
            if (palette.Add(pixels, width)) return true;
            *why = kTooManyColours;
            return false;
        };
        if (Pass(job, i, count, label, &error)) {
            palette.Finish();
            indexed = &palette;
        } else if (error != kTooManyColours) {
            if (!Interrupted()) job->written[i].Note({planned.in, error});
            return false;
        }
    }
    const FillRows fill = [&](ImageWriter* writer, std::wstring* why) {
        bool first = true;
        const RowSink sink = [&](const uint8_t* pixels, std::wstring* e) {
            if (first) FaultPoint(L"encode", planned.in);
            first = false;
            return writer->WriteRow(pixels, e);
        };
        return Pass(job, i, sink, label, why);
    };
    return WriteOutput(factory_, planned, job->reader, job->metadata, job->applied[i], options_.withTextAndTime, fill, indexed,
                       &job->written[i]);
}

// An input not held: each pass goes straight into its encoder, on this
// thread, with nothing else held beside it. The six views of --mode all
// come from one decode held for them where there is room, else each from
// the file.
void Batch::Stream(Job* job) {
    std::wstring error;
    bool ok = true;
    if (job->count > 1) {
        try {
            ok = job->reader.Hold(&error);
        } catch (const std::bad_alloc&) {
        }
        if (!ok) job->opening.Note({job->outputs[0].in, error});
    }
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    int failures = ok ? 0 : static_cast<int>(job->count);
    for (size_t i = 0; i < job->count && ok && !Interrupted(); ++i) {
        if (job->outputs[i].skipped) {
            LeaveAsItIs(job, i);
            continue;
        }
        if (!PrepareOutput(job->outputs[i], *options_.settings, &job->applied[i], &job->written[i]) ||
            !StreamOutput(job, i, label)) {
            ++failures;
            ok = false;
        }
    }
    job->reader.Close();
    Finish(job, job->bytes, failures);
}

// Runs the module over the next input in order, when it is ready.
bool Batch::FilterNext() {
    if (nextFilter_ >= nextAdmit_) return false;
    Job* job = jobs_[nextFilter_].get();
    switch (StageOf(*job)) {
        case Stage::Decoded: Filter(job); break;
        case Stage::Streaming:
            // Alone: every input before it written, every one after it waiting.
            if (nextReport_ != nextFilter_) return false;
            Stream(job);
            break;
        case Stage::Done: break;
        default: return false;
    }
    ++nextFilter_;
    return true;
}

// Prints what the finished inputs said, in the order of the inputs. Only
// inputs the module's turn has passed: one that failed to decode is done
// before that, and FilterNext has still to step over it.
bool Batch::ReportFinished() {
    bool any = false;
    while (nextReport_ < nextFilter_ && StageOf(*jobs_[nextReport_]) == Stage::Done) {
        Job* job = jobs_[nextReport_].get();
        Emit(job);
        failures_ += job->failures;
        jobs_[nextReport_].reset();
        ++nextReport_;
        any = true;
    }
    return any;
}

// After an interruption, with the workers stopped: what the inputs started
// said, the "wrote" lines of the outputs already complete among them.
void Batch::EmitStarted() {
    for (size_t i = nextReport_; i < nextAdmit_; ++i) Emit(jobs_[i].get());
}

// What opening an input and writing each of its outputs said, in that order.
void Batch::Emit(Job* job) const {
    job->opening.Emit(options_.quiet);
    for (Report& report : job->written) report.Emit(options_.quiet);
}

void Batch::ShowWhereItIs() {
    if (!ProgressShown() || nextReport_ >= jobs_.size()) return;
    const Job& job = *jobs_[nextReport_];
    const Stage stage = StageOf(job);
    const wchar_t* phase = stage == Stage::Waiting    ? L"waiting"
                           : stage == Stage::Decoding ? L"decoding"
                           : stage == Stage::Decoded  ? L"decoded"
                                                      : L"encoding";
    ShowProgress(Label(job) + L": " + phase);
}

int Batch::Run() {
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory_));
    const bool started = SUCCEEDED(result) && pool_.Start(options_.jobs);
    if (!started) {
        PrintDiagnostic({L"", FAILED(result) ? CodecsUnavailable(result)
                                          : L"cannot start the worker threads: " + SystemMessage(GetLastError())});
        if (factory_ != nullptr) factory_->Release();
        size_t outputs = 0;
        for (const std::unique_ptr<Job>& job : jobs_) outputs += job->count;
        return static_cast<int>(outputs);
    }
    while (nextReport_ < jobs_.size() && !Interrupted()) {
        Admit();
        const bool filtered = FilterNext();
        const bool reported = ReportFinished();
        if (filtered || reported) continue;
        ShowWhereItIs();
        // A worker's finished task, or a moment to look at the console's Ctrl-C.
        WaitForSingleObject(pool_.finished(), 100);
    }
    pool_.Stop();
    if (Interrupted()) EmitStarted();
    ClearProgress();
    factory_->Release();
    return failures_;
}

}  // namespace

int ConvertAll(const std::vector<PlannedOutput>& outputs, const BatchOptions& options) {
    Batch batch(outputs, options);
    return batch.Run();
}
