#include "host/run/batch_run.h"

#include <memory>
#include <string>

#include "host/codec/wic_image.h"
#include "host/convert/convert_input.h"
#include "host/convert/read_input.h"
#include "host/plan/run_plan.h"
#include "host/run/memory_budget.h"
#include "host/run/worker_pool.h"
#include "host/system/interruption.h"
#include "host/system/path_names.h"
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
    Job(const PlannedInput& input, const ConversionOptions& options)
        : conversion(input, options), name(FileNameOf(input.path)) {}
    InputConversion conversion;
    std::wstring name;  // the input, for the progress line

    // Guarded by the batch's lock.
    Stage stage = Stage::Waiting;
    uint64_t bytes = 0;    // set aside in the budget for its pixels
    size_t encoding = 0;   // outputs being written
    int failures = 0;
};

// What a job of `count` outputs holds at most: its decode and one buffer an
// output, and what the decoder reads into memory beside the pixels.
uint64_t Footprint(uint64_t pixels, size_t count, uint64_t decoderBytes) {
    return ViewBytes(pixels) * (1 + count) + decoderBytes;
}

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
    Batch(const RunPlan& plan, const BatchOptions& options);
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
    bool DoneBeforeStart(Job* job);
    bool FilterNext();
    void Filter(Job* job);
    void Stream(Job* job);
    bool ReportFinished();
    void EmitStarted();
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

Batch::Batch(const RunPlan& plan, const BatchOptions& options) : options_(options), budget_(options.memoryBytes) {
    InitializeCriticalSection(&lock_);
    for (const PlannedInput& input : plan.inputs) jobs_.emplace_back(new Job(input, options.conversion));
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
    InputConversion& conversion = job->conversion;
    uint64_t decoderBytes = 0;
    bool ok = conversion.Open(factory, &decoderBytes);
    uint64_t needed = ok ? Footprint(conversion.pixels(), conversion.count(), decoderBytes) : 0;
    bool held = false;
    // A run of one output has nothing to overlap its steps with: its rows
    // go straight from the decoder through the module into the encoder,
    // which is faster than holding them and needs a fraction of the memory.
    // The six views of --mode all are held, so that they encode side by side.
    const bool alone = jobs_.size() == 1 && conversion.count() == 1;
    if (ok && !alone && budget_.Fits(needed)) {
        switch (conversion.Hold()) {
            case InputConversion::Held::Yes:
                held = true;
                needed -= decoderBytes;  // the decoder is gone; its rows are held
                break;
            case InputConversion::Held::NoRoom: break;  // row by row, as a larger one
            case InputConversion::Held::Failed: ok = false; break;
        }
    }
    Lock lock(&lock_);
    // What the header declared is now known for certain.
    budget_.Settle(job->bytes, ok ? needed : 0);
    job->bytes = ok ? needed : 0;
    if (!ok) job->failures = static_cast<int>(conversion.count());
    job->stage = !ok ? Stage::Done : held ? Stage::Decoded : Stage::Streaming;
}

void Batch::Encode(Job* job, size_t view, IWICImagingFactory* factory) {
    const bool ok = job->conversion.EncodeView(view, factory);
    Lock lock(&lock_);
    const uint64_t released = ViewBytes(job->conversion.pixels());
    budget_.Release(released);
    job->bytes -= released;
    if (!ok) ++job->failures;
    if (--job->encoding == 0 && job->stage == Stage::Encoding) job->stage = Stage::Done;
}

// A job the plan refused, or whose every output is left as it is: done
// before its input is opened again.
bool Batch::DoneBeforeStart(Job* job) {
    const bool refused = job->conversion.RefusedByPlan();
    if (!refused && !job->conversion.AllLeftAsTheyAre()) return false;
    Lock lock(&lock_);
    if (refused) job->failures = static_cast<int>(job->conversion.count());
    job->stage = Stage::Done;
    return true;
}

// Starts decoding the next inputs, in order, while their pixels fit the budget.
void Batch::Admit() {
    while (nextAdmit_ < jobs_.size() && !Interrupted()) {
        Job* job = jobs_[nextAdmit_].get();
        if (DoneBeforeStart(job)) {
            ++nextAdmit_;
            continue;
        }
        // What the plan read of its header; one that tells nothing counts
        // as large until the input is opened.
        const InputHeader& header = job->conversion.input().header;
        const uint64_t bytes =
            header.pixels > 0
                ? Footprint(header.pixels, job->conversion.count(), header.decoderBytes + BytesReadWhole(header.fileBytes))
                : budget_.limit() + 1;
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

void Batch::Filter(Job* job) {
    {
        Lock lock(&lock_);
        job->stage = Stage::Filtering;
    }
    InputConversion& conversion = job->conversion;
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    int failures = 0;
    const uint64_t view = ViewBytes(conversion.pixels());
    uint64_t released = view;  // the decode, once every pass is run
    for (size_t i = 0; i < conversion.count(); ++i) {
        const InputConversion::Outcome outcome = conversion.FilterIntoView(i, factory_, label);
        if (outcome == InputConversion::Outcome::Buffered) {
            {
                Lock lock(&lock_);
                ++job->encoding;
            }
            try {
                pool_.Push([this, job, i](IWICImagingFactory* factory) { Encode(job, i, factory); }, true);
                continue;  // its buffer goes once written
            } catch (const std::exception& failure) {
                Lock lock(&lock_);
                --job->encoding;  // never to be encoded: the job must still end
                conversion.NoteFailure(i, failure);
            }
        }
        released += view;  // the buffer it was given room for
        if (outcome != InputConversion::Outcome::Written && outcome != InputConversion::Outcome::LeftAsItIs) ++failures;
    }
    conversion.Close();
    Finish(job, released, failures);
}

// An input not held: each pass goes straight into its encoder, on this
// thread, with nothing else held beside it.
void Batch::Stream(Job* job) {
    const std::wstring label = ProgressShown() ? Label(*job) : L"";
    const int failures = job->conversion.Stream(factory_, label);
    job->conversion.Close();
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
        job->conversion.Emit(options_.quiet);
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
    for (size_t i = nextReport_; i < nextAdmit_; ++i) jobs_[i]->conversion.Emit(options_.quiet);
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
        PrintDiagnostic(FAILED(result) ? Diagnostic{L"", CodecsUnavailable(result)}
                                       : Diagnostic{L"", L"cannot start the worker threads", Severity::Failure,
                                                    SystemMessage(GetLastError())});
        if (factory_ != nullptr) factory_->Release();
        size_t outputs = 0;
        for (const std::unique_ptr<Job>& job : jobs_) outputs += job->conversion.count();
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

int ConvertAll(const RunPlan& plan, const BatchOptions& options) {
    Batch batch(plan, options);
    return batch.Run();
}
