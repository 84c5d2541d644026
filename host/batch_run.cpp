#include "host/batch_run.h"

#include <string.h>

#include <memory>
#include <new>
#include <string>

#include "host/conversion.h"
#include "host/interruption.h"
#include "host/paths.h"
#include "host/progress_line.h"
#include "host/report.h"
#include "host/row_transfer.h"
#include "host/text.h"
#include "host/wic_image.h"
#include "host/worker_pool.h"

namespace {

enum class Stage {
    Waiting,    // not started
    Decoding,   // on a worker: opened, checked and decoded into memory
    Decoded,    // waiting for the module's passes
    Streaming,  // too large to hold: opened, to be filtered row by row into its encoder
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
    uint64_t bytes = 0;    // set aside for its pixels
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

// What a job of `count` outputs holds at most: its decode and one buffer an output.
uint64_t Footprint(uint64_t pixels, size_t count) { return ImageBytes(pixels) * (1 + count); }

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
    bool FilterNext();
    void Filter(Job* job);
    void Stream(Job* job);
    bool ReportFinished();
    void EmitStarted();
    static void Emit(Job* job);
    void ShowWhereItIs();
    std::wstring Label(const Job& job) const;
    Stage StageOf(const Job& job);

    const BatchOptions& options_;
    std::vector<std::unique_ptr<Job>> jobs_;
    size_t nextAdmit_ = 0, nextFilter_ = 0, nextReport_ = 0;  // job indices, each only moving on
    CRITICAL_SECTION lock_{};
    uint64_t held_ = 0;  // bytes set aside by the jobs started; guarded by lock_
    int failures_ = 0;
    IWICImagingFactory* factory_ = nullptr;  // this thread's, for an input converted row by row
    WorkerPool pool_;  // last: its workers stop before the jobs go
};

Batch::Batch(const std::vector<PlannedOutput>& outputs, const BatchOptions& options) : options_(options) {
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

void Batch::Decode(Job* job, IWICImagingFactory* factory) {
    const std::wstring& in = job->outputs[0].in;
    bool ok = OpenInput(factory, in, options_.maxPixels, &job->reader, &job->metadata, &job->opening);
    const uint64_t needed = ok ? Footprint(job->reader.pixels(), job->count) : 0;
    const bool held = ok && needed <= options_.memoryBytes;
    std::wstring error;
    try {
        if (held && !job->reader.Hold(&error)) {
            NoteFailure(job->outputs[0], error, &job->opening);
            ok = false;
        }
        if (held) job->reader.CloseDecoder();
    } catch (const std::bad_alloc&) {
        job->opening.Note(in + L": not enough memory to decode it");
        ok = false;
    }
    if (!ok) job->reader.Close();
    Lock lock(&lock_);
    // What the header declared is now known for certain.
    held_ = held_ - job->bytes + (ok ? needed : 0);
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
        ok = WriteOutput(factory, planned, job->reader, job->metadata, job->applied[view], options_.quiet, fill,
                         indexed ? &palette : nullptr, &job->written[view]);
    } catch (const std::bad_alloc&) {
        job->written[view].Note(planned.in + L": not enough memory to write " + planned.out);
    }
    std::vector<uint8_t>().swap(job->views[view]);
    Lock lock(&lock_);
    const uint64_t released = ImageBytes(job->reader.pixels());
    held_ -= released;
    job->bytes -= released;
    if (!ok) ++job->failures;
    if (--job->encoding == 0 && job->stage == Stage::Encoding) job->stage = Stage::Done;
}

// Starts decoding the next inputs, in order, while their pixels fit the budget.
void Batch::Admit() {
    while (nextAdmit_ < jobs_.size() && !Interrupted()) {
        Job* job = jobs_[nextAdmit_].get();
        for (size_t i = 0; i < job->count; ++i) {
            const FormatInfo* format = FormatOfName(job->outputs[i].out);
            if (format != nullptr && format->writable) continue;
            job->opening.Note(L"unknown output format for " + job->outputs[i].out + L" (use " + ExtensionList(true) +
                              L")");
            Lock lock(&lock_);
            job->failures = static_cast<int>(job->count);
            job->stage = Stage::Done;
            break;
        }
        if (StageOf(*job) == Stage::Done) {
            ++nextAdmit_;
            continue;
        }
        const uint64_t declared = DeclaredPixels(job->outputs[0].in);
        // A header that tells nothing: the job counts as large until it is opened.
        const uint64_t bytes = declared > 0 ? Footprint(declared, job->count) : options_.memoryBytes + 1;
        {
            Lock lock(&lock_);
            if (held_ != 0 && held_ + bytes > options_.memoryBytes) return;
            held_ += bytes;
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

// The module's passes over one decoded input, each into a buffer that a
// worker then encodes while the next pass runs.
void Batch::Filter(Job* job) {
    {
        Lock lock(&lock_);
        job->stage = Stage::Filtering;
    }
    const size_t rowBytes = static_cast<size_t>(job->reader.width) * kRowBytesPerPixel;
    const uint64_t viewBytes = ImageBytes(job->reader.pixels());
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    int failures = 0;
    uint64_t released = 0;
    for (size_t i = 0; i < job->count; ++i) {
        const PlannedOutput& planned = job->outputs[i];
        std::vector<uint8_t>& view = job->views[i];
        std::wstring error;
        bool ok = !Interrupted() && PrepareOutput(planned, *options_.settings, &job->applied[i], &job->written[i]);
        if (ok) {
            try {
                view.resize(viewBytes);
                size_t row = 0;
                const RowSink sink = [&](const uint8_t* pixels, std::wstring*) {
                    memcpy(view.data() + rowBytes * row++, pixels, rowBytes);
                    return true;
                };
                const std::wstring viewLabel = job->count > 1 && planned.mode && !label.empty()
                                                   ? label + L" (" + ModeName(*planned.mode) + L")"
                                                   : label;
                ok = FilterRows(options_.module->proc, &job->reader, sink, options_.settings->ansi.c_str(), viewLabel,
                                &error);
            } catch (const std::bad_alloc&) {
                ok = false;
                error = L"not enough memory for its filtered pixels";
            }
            if (!ok && !Interrupted()) NoteFailure(planned, error, &job->written[i]);
        }
        if (!ok) {
            std::vector<uint8_t>().swap(view);
            ++failures;
            released += viewBytes;
            continue;
        }
        {
            Lock lock(&lock_);
            ++job->encoding;
        }
        pool_.Push([this, job, i](IWICImagingFactory* factory) { Encode(job, i, factory); }, true);
    }
    job->reader.Close();
    Lock lock(&lock_);
    released += viewBytes;  // the decode
    held_ -= released;
    job->bytes -= released;
    job->failures += failures;
    job->stage = job->encoding == 0 ? Stage::Done : Stage::Encoding;
}

// An input too large to hold: each pass goes straight into its encoder, on
// this thread, with nothing else held beside it.
void Batch::Stream(Job* job) {
    int failures = 0;
    std::wstring error;
    if (job->count > 1 && !job->reader.Hold(&error)) {
        NoteFailure(job->outputs[0], error, &job->opening);
        failures = static_cast<int>(job->count);
    }
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    for (size_t i = 0; i < job->count && failures == 0 && !Interrupted(); ++i) {
        const PlannedOutput& planned = job->outputs[i];
        const FillRows fill = [&](ImageWriter* writer, std::wstring* why) {
            const RowSink sink = [writer](const uint8_t* pixels, std::wstring* e) { return writer->WriteRow(pixels, e); };
            return FilterRows(options_.module->proc, &job->reader, sink, options_.settings->ansi.c_str(), label, why);
        };
        const bool ok = PrepareOutput(planned, *options_.settings, &job->applied[i], &job->written[i]) &&
                        WriteOutput(factory_, planned, job->reader, job->metadata, job->applied[i], options_.quiet,
                                    fill, nullptr, &job->written[i]);
        if (!ok) ++failures;
    }
    job->reader.Close();
    Lock lock(&lock_);
    held_ -= job->bytes;
    job->bytes = 0;
    job->failures += failures;
    job->stage = Stage::Done;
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

// After an interruption, with the workers stopped: what the inputs started said.
void Batch::EmitStarted() {
    for (size_t i = nextReport_; i < nextAdmit_; ++i) Emit(jobs_[i].get());
}

// What opening an input and writing each of its outputs said, in that order.
void Batch::Emit(Job* job) {
    job->opening.Emit();
    for (Report& report : job->written) report.Emit();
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
        PrintError(FAILED(result) ? L"quarvelton-host: " + CodecsUnavailable(result) + L"\n"
                                  : L"quarvelton-host: cannot start the worker threads: " +
                                        SystemMessage(GetLastError()) + L"\n");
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
