// The plan of a run, the one place of truth for it: each input with its
// outputs under it, worked out and looked at before anything is written,
// and every refusal decided here: an input or an output that is a name
// Windows keeps for a device, an output format the host does not write, an
// output that is one of the inputs, two outputs that are one file, a file
// the run may not replace. The run only carries it out.
#ifndef QUARVELTON_HOST_RUN_PLAN_H
#define QUARVELTON_HOST_RUN_PLAN_H

#include <stddef.h>

#include <optional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "host/system/file_system.h"
#include "host/system/report.h"

// What an output's path names before the run: the file it would replace, or
// for a new one the folder it goes in, by identity, and its name as the file
// system compares names (the whole path so when the folder does not exist yet).
struct OutputFacts {
    PathFacts now;
    bool folderIdentified = false;
    FileIdentity folder;
    std::wstring comparedName;
};

struct PlannedOutput {
    std::wstring out;
    std::optional<ExtractMode> mode;  // for this output only; none: the saved choice
    OutputFacts facts;                // looked at by the plan
    bool replaces = false;            // OUT exists now, and the plan lets the run replace it
    bool skipped = false;             // OUT exists now, and --skip-existing leaves it as it is
};

struct PlannedInput {
    std::wstring path;  // as the user typed it, or the folder typed and the name found in it
    // Looked at once by the plan: its identity, format and declared size
    // (never for a device name, which is not opened).
    InputHeader header;
    bool identified = false;  // its identity is known (opened, or at least found)
    // Why the input fails before it is opened again (it is a device, an
    // output's format is one the host does not write); the batch goes on.
    std::optional<Diagnostic> refused;
    std::vector<PlannedOutput> outputs;  // the six views of --mode all, or one
};

struct RunPlan {
    std::vector<PlannedInput> inputs;
    // What may be replaced: `run IN OUT` replaces an existing OUT (unless it
    // is read-only); a batch (--out-dir, --mode all) only with --overwrite.
    bool batch = false, overwrite = false;
    bool skipExisting = false;  // an existing output is left as it is, and the others written

    size_t OutputCount() const;
};

// Looks at every file the plan names: each input opened once, each
// output's path and folder. The only step of the plan that asks the file system.
void LookAtFiles(RunPlan* plan);

// Decides, from what was looked at, each input refused and each output
// replacing or skipped; returns one line for each reason the run cannot
// start, naming the files (none when it can). Each output is looked up
// once among the inputs and the outputs before it, so a batch of many
// files is decided in n log n.
std::vector<Diagnostic> DecidePlan(RunPlan* plan);

#endif
