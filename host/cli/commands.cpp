#include "host/cli/commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/plan/input_files.h"
#include "host/plan/output_names.h"
#include "host/plan/device_names.h"
#include "host/plan/run_plan.h"
#include "host/run/batch_run.h"
#include "host/system/filter_module.h"
#include "host/system/interruption.h"
#include "host/system/paths.h"
#include "host/system/process.h"
#include "host/system/progress_line.h"
#include "host/system/report.h"
#include "host/system/settings_directory.h"
#include "host/system/text.h"
#include "resources/version.h"
#include "settings/settings_file.h"

namespace {

int Fail(const Diagnostic& failure) {
    PrintDiagnostic(failure);
    return 1;
}

int Fail(const std::wstring& reason) { return Fail(Diagnostic{L"", reason}); }

std::wstring ModulePath(const CommandLine& line) {
    return line.Given(OptionId::Module) ? line.Text(OptionId::Module) : ProgramFolder() + L"" QUARVELTON_MODULE_FILE_NAME;
}

std::wstring SettingsPath(const CommandLine& line) {
    return line.Given(OptionId::Dir) ? line.Text(OptionId::Dir) : ProgramFolder() + L"" QUARVELTON_HOST_SETTINGS_FOLDER;
}

int Jobs(const CommandLine& line) {
    const uint64_t most = InfoOf(OptionId::Jobs).high;
    return static_cast<int>(line.Given(OptionId::Jobs) ? line.Number(OptionId::Jobs)
                                                       : std::min<uint64_t>(LogicalProcessors(), most));
}

// The inputs as the user named them: for a batch, patterns, lists and
// folders expanded; `run IN OUT` takes IN as it is. False when nothing can
// be converted, with the lines said.
bool GatherInputs(const CommandLine& line, std::vector<InputFile>* inputs) {
    const bool batch = line.Given(OptionId::OutDir);
    if (!batch) {
        inputs->push_back({AsWindowsNamesIt(line.files[0]), L""});
        return true;
    }
    std::vector<Diagnostic> notes;
    Diagnostic failure;
    const bool ok = ExpandInputs(line.files, line.Flag(OptionId::Recursive), line.Text(OptionId::OutDir), inputs,
                                 &notes, &failure);
    for (const Diagnostic& note : notes) PrintDiagnostic(note, line.Flag(OptionId::Quiet));
    if (!ok) {
        PrintDiagnostic(failure);
        return false;
    }
    if (inputs->empty()) {
        Fail(Diagnostic{line.files[0], L"no images to convert"});
        return false;
    }
    return true;
}

// Every output of the run, checked before anything is written. False, with
// the lines said, when the run must not start.
bool PlanTheRun(const CommandLine& line, RunPlan* plan) {
    std::vector<InputFile> inputs;
    if (!GatherInputs(line, &inputs)) return false;
    OutputRequest request;
    request.outDirectory = line.Text(OptionId::OutDir);
    request.out = request.outDirectory.empty() ? AsWindowsNamesIt(line.files[1]) : L"";
    request.mode = line.mode;
    request.overwrite = line.Flag(OptionId::Overwrite);
    request.skipExisting = line.Flag(OptionId::SkipExisting);
    if (line.Given(OptionId::Name)) request.nameTemplate = line.Text(OptionId::Name);
    *plan = PlanOutputs(request, inputs);
    LookAtFiles(plan);
    const std::vector<Diagnostic> clashes = DecidePlan(plan);
    if (clashes.empty()) return true;
    for (const Diagnostic& clash : clashes) PrintDiagnostic(clash);
    Fail(L"nothing was written");
    return false;
}

// With `own` (a run with --mode) the module gets a settings directory of
// this run's own, so parallel runs never meet and the saved choice is left
// alone. Without it the saved one is only read: a missing folder or file
// means red.
bool OpenRunSettings(const CommandLine& line, bool own, SettingsDirectory* settings, Diagnostic* failure) {
    if (own) return CreatePrivateSettingsDirectory(settings, failure);
    return OpenSettingsDirectory(SettingsPath(line), false, settings, failure);
}

// The run's own settings directory goes on every way out of the run, a
// failure that ends it included.
class PrivateSettingsRemoval {
   public:
    explicit PrivateSettingsRemoval(const SettingsDirectory* settings) : settings_(settings) {}
    PrivateSettingsRemoval(const PrivateSettingsRemoval&) = delete;
    PrivateSettingsRemoval& operator=(const PrivateSettingsRemoval&) = delete;
    ~PrivateSettingsRemoval() { Remove(); }
    void Remove() {
        if (settings_ != nullptr) RemovePrivateSettingsDirectory(*settings_);
        settings_ = nullptr;
    }

   private:
    const SettingsDirectory* settings_;
};

// --out-dir as the run found it: a folder the run made goes again at its
// end when nothing was written into it, however the run ends.
class OutputFolder {
   public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder() {
        if (made_) RemoveFolderIfEmpty(path_);
    }
    bool Ensure(const std::wstring& path, Diagnostic* failure) {
        path_ = path;
        return path.empty() || EnsureDirectory(path, failure, &made_);
    }

   private:
    std::wstring path_;
    bool made_ = false;
};

BatchOptions BatchOptionsOf(const CommandLine& line, const FilterModule& module, const SettingsDirectory& settings) {
    BatchOptions batch;
    batch.conversion.module = &module;
    batch.conversion.settings = &settings;
    batch.conversion.maxPixels = line.Number(OptionId::MaxPixels);
    batch.conversion.output.withTextAndTime = line.Flag(OptionId::Verbose);
    batch.conversion.output.png.level = static_cast<int>(line.Number(OptionId::PngLevel));
    batch.conversion.output.png.threads = Jobs(line);
    batch.memoryBytes = line.Number(OptionId::Memory) << 20;
    batch.jobs = Jobs(line);
    batch.quiet = line.Flag(OptionId::Quiet);
    return batch;
}

}  // namespace

int RunCommand(const CommandLine& line) {
    const std::wstring outDirectory = line.Text(OptionId::OutDir);
    if (!outDirectory.empty() && IsReservedDeviceName(outDirectory)) {
        PrintDiagnostic(DeviceNameDiagnostic(outDirectory, true));
        return 1;
    }
    RunPlan plan;
    if (!PlanTheRun(line, &plan)) return 1;
    Diagnostic failure;
    FilterModule module;
    if (!LoadFilterModule(ModulePath(line), false, &module, &failure)) return Fail(failure);
    OutputFolder folder;
    if (!folder.Ensure(outDirectory, &failure)) return Fail(failure);
    SettingsDirectory settings;
    const bool ownSettings = line.mode.kind != ModeChoice::Kind::Saved;
    if (!OpenRunSettings(line, ownSettings, &settings, &failure)) return Fail(failure);
    PrivateSettingsRemoval removal(ownSettings ? &settings : nullptr);
    EnableProgress(line.Flag(OptionId::Quiet));
    const BatchOptions batch = BatchOptionsOf(line, module, settings);
    const int failures = ConvertAll(plan, batch);
    removal.Remove();  // before an interrupted run lets the process end
    if (Interrupted()) {
        Fail(L"interrupted: the outputs being written were removed, and those already written are kept");
        CleanupDone();
        return kInterruptedStatus;
    }
    if (failures > 0 && plan.OutputCount() > 1) {
        Fail(std::to_wstring(failures) + L" of the outputs could not be written");
    }
    return failures == 0 ? 0 : 1;
}

namespace {

// The mode the settings file now holds, read as the module reads it.
std::wstring ModeDescription(const SettingsDirectory& settings) {
    if (!HoldsSettingsFile(settings)) return L"red (0, no settings file)";
    // A file with no integer gives back the mode in force, whatever it is.
    const ExtractMode mode = LoadSettings(settings.ansi.c_str(), Red);
    if (mode != LoadSettings(settings.ansi.c_str(), Green)) return L"unchanged (the settings file holds no number)";
    return (IsKnownMode(mode) ? ModeName(mode) : L"none") + L" (" + std::to_wstring(mode) + L")";
}

}  // namespace

int OptionsCommand(const CommandLine& line) {
    Diagnostic failure;
    FilterModule module;
    SettingsDirectory settings;
    if (!LoadFilterModule(ModulePath(line), true, &module, &failure) ||
        !OpenSettingsDirectory(SettingsPath(line), true, &settings, &failure)) {
        return Fail(failure);
    }
    if (!ShowModuleOptions(module, settings.ansi.c_str())) {
        return Fail(L"the module's dialog could not be shown: no usable display");
    }
    PrintOut(L"mode: " + ModeDescription(settings) + L"\n");
    return 0;
}

int TitleCommand(const CommandLine& line) {
    Diagnostic failure;
    FilterModule module;
    if (!LoadFilterModule(ModulePath(line), false, &module, &failure)) return Fail(failure);
    const FilterTitle title = GetFilterTitle(module);
    if (line.Flag(OptionId::Raw)) {
        PrintOutRaw(std::string(title.bytes.c_str(), title.bytes.size() + 1));  // with its terminator, as the module gives it
    } else {
        PrintOut(Widen(title.bytes, 932) + L" (" + std::to_wstring(title.a) + L", " + std::to_wstring(title.b) + L")\n");
    }
    return 0;
}
