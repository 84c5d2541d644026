// Every output of a run, worked out before anything is written, and the
// reasons a run must not start: an output that is one of the inputs, two
// outputs that are one file, a file the run may not replace, a name Windows
// keeps for a device.
#ifndef QUARVELTON_HOST_RUN_PLAN_H
#define QUARVELTON_HOST_RUN_PLAN_H

#include <optional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "host/system/report.h"

struct PlannedOutput {
    std::wstring in, out;
    std::optional<ExtractMode> mode;  // for this output only; none: the saved choice
    bool replaces = false;            // OUT exists now, and the plan lets the run replace it
    bool skipped = false;             // OUT exists now, and --skip-existing leaves it as it is
    // Why this output fails before anything is opened (its input is a
    // device, its format one the host does not write); the batch goes on.
    std::optional<Diagnostic> refused;
};

struct RunPlan {
    std::vector<PlannedOutput> outputs;
    // What may be replaced: `run IN OUT` replaces an existing OUT (unless it
    // is read-only); a batch (--out-dir, --mode all) only with --overwrite.
    bool batch = false, overwrite = false;
    bool skipExisting = false;  // an existing output is left as it is, and the others written
};

// One line for each reason the plan cannot run, naming the files; none when
// it can. Marks each output that replaces an existing file, or that is
// skipped as it exists. Each output is looked up once among the inputs and
// the outputs before it, so a batch of many files is checked in n log n.
std::vector<Diagnostic> CheckPlan(RunPlan* plan);


#endif
