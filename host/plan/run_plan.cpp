#include "host/plan/run_plan.h"

#include <map>

#include "host/format/image_format.h"
#include "host/plan/device_names.h"
#include "host/system/path_names.h"

namespace {

// What an output will be, ordered for a map of the outputs planned so far:
// the file it replaces, or a new file by its folder and compared name.
struct OutputKey {
    bool exists = false;
    FileIdentity file;
    bool folderKnown = false;
    FileIdentity folder;
    std::wstring name;

    bool operator<(const OutputKey& other) const {
        if (exists != other.exists) return exists < other.exists;
        if (exists) return file < other.file;
        if (folderKnown != other.folderKnown) return folderKnown < other.folderKnown;
        if (folderKnown && !(folder == other.folder)) return folder < other.folder;
        return name < other.name;
    }
};

OutputKey KeyOf(const OutputFacts& facts) {
    OutputKey key;
    key.exists = facts.now.identified;
    if (key.exists) {
        key.file = facts.now.identity;
        return key;
    }
    key.folderKnown = facts.folderIdentified;
    key.folder = facts.folder;
    key.name = facts.comparedName;
    return key;
}

// Why an input fails alone, before it is opened again: it is a device, or
// an output's format is one the host does not write.
std::optional<Diagnostic> RefusalOf(const PlannedInput& input) {
    if (IsReservedDeviceName(input.path)) return DeviceNameDiagnostic(input.path, false);
    for (const PlannedOutput& output : input.outputs) {
        const FormatInfo* format = FormatOfName(output.out);
        if (format == nullptr || !format->writable) {
            return Diagnostic{output.out, L"unknown output format (use " + ExtensionList(true) + L")"};
        }
    }
    return std::nullopt;
}

// Whether an existing output may be replaced, is left, or stops the run.
std::optional<Diagnostic> DecideExisting(const RunPlan& plan, PlannedOutput* output,
                                         const std::map<FileIdentity, std::wstring>& inputs) {
    const PathFacts& now = output->facts.now;
    const auto input = inputs.find(now.identity);
    if (now.folder) return Diagnostic{output->out, L"cannot write it: it is a folder"};
    if (plan.skipExisting) {
        output->skipped = true;  // left as it is, an input or not
        return std::nullopt;
    }
    if (input != inputs.end()) return Diagnostic{output->out, L"will not write it over the input " + input->second};
    if (now.readOnly) return Diagnostic{output->out, L"will not replace it: it is read-only"};
    if (plan.batch && !plan.overwrite) {
        return Diagnostic{output->out, L"will not replace it, as it exists: --overwrite replaces such files, "
                                       L"--skip-existing leaves them"};
    }
    output->replaces = true;
    return std::nullopt;
}

}  // namespace

size_t RunPlan::OutputCount() const {
    size_t count = 0;
    for (const PlannedInput& input : inputs) count += input.outputs.size();
    return count;
}

std::vector<Diagnostic> DecidePlan(RunPlan* plan) {
    std::vector<Diagnostic> clashes;
    std::map<FileIdentity, std::wstring> inputs;  // each input file, by the name it was first given
    for (const PlannedInput& input : plan->inputs) {
        if (input.identified && !IsReservedDeviceName(input.path)) inputs.emplace(input.header.identity, input.path);
    }
    std::map<OutputKey, const std::wstring*> planned;  // each output file, by the input of the first that is it
    for (PlannedInput& input : plan->inputs) {
        input.refused = RefusalOf(input);
        // An input that is a device fails alone, whatever its outputs would be.
        if (IsReservedDeviceName(input.path)) continue;
        for (PlannedOutput& output : input.outputs) {
            if (IsReservedDeviceName(output.out)) {
                clashes.push_back(DeviceNameDiagnostic(output.out, false));
                continue;
            }
            const OutputKey key = KeyOf(output.facts);
            const auto [first, isNew] = planned.emplace(key, &input.path);
            if (!isNew) {
                clashes.push_back({L"", L"the outputs of " + *first->second + L" and " + input.path +
                                            L" would both be " + output.out});
            }
            if (!key.exists) continue;
            if (std::optional<Diagnostic> stop = DecideExisting(*plan, &output, inputs)) clashes.push_back(*stop);
        }
    }
    return clashes;
}
