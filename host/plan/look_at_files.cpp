/*
 * Gathers from the file system the facts about a plan's inputs and outputs, and judges none of
 * them. LookAtFiles walks the inputs, reads each header and identity, then has LookAtOutput
 * describe each output of that input. DecidePlan works from these facts, so this must run first.
 */
#include "host/plan/run_plan.h"

#include "host/plan/device_names.h"
#include "host/system/path_names.h"
#include "host/system/paths.h"

namespace {

OutputFacts LookAtOutput(const std::wstring& out) {
    OutputFacts facts;
    facts.now = FactsOfPath(out);
    if (facts.now.identified) return facts;
    const std::wstring full = LongPath(out), folder = FolderOf(full);
    if (!folder.empty()) {
        const PathFacts folderFacts = FactsOfPath(folder);
        facts.folderIdentified = folderFacts.identified;
        facts.folder = folderFacts.identity;
    }
    // A folder known by identity needs only the file name beside it, so two spellings of one
    // folder still give equal facts. Without it, the whole path has to tell outputs apart.
    facts.comparedName = ComparedName(facts.folderIdentified ? FileNameOf(full) : full);
    return facts;
}

}  // namespace

void LookAtFiles(RunPlan* plan) {
    for (PlannedInput& input : plan->inputs) {
        if (IsReservedDeviceName(input.path)) continue;  // never opened: it is no file
        input.header = ReadInputHeader(input.path);
        input.identified = input.header.opened;
        if (!input.identified) {
            // One another program holds without sharing is still known by its identity.
            const PathFacts facts = FactsOfPath(input.path);
            input.identified = facts.identified;
            input.header.identity = facts.identity;
        }
        for (PlannedOutput& output : input.outputs) {
            if (!IsReservedDeviceName(output.out)) output.facts = LookAtOutput(output.out);
        }
    }
}
