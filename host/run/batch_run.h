// A run's conversions, with the machine's cores: inputs are decoded and
// outputs encoded on worker threads, while the module is called on this
// thread only, one pass at a time, as its contract asks. Memory stays
// bounded: an input is started only when the pixels it will need (its
// decode and one buffer an output) fit in the budget beside those already
// held, or when nothing else is held; one larger than the budget is then
// converted alone, row by row as it is encoded, as a single pass needs no
// more. Lines come out in the order of the inputs, as from one thread.
#ifndef QUARVELTON_HOST_BATCH_RUN_H
#define QUARVELTON_HOST_BATCH_RUN_H

#include <stdint.h>

#include <vector>

#include "host/convert/conversion_options.h"
#include "host/plan/run_plan.h"

struct BatchOptions {
    ConversionOptions conversion;  // what each input's conversion is given
    uint64_t memoryBytes = 0;      // the budget for the pixels held at once
    int jobs = 1;                  // worker threads
    bool quiet = false;            // no lines but failures, and no progress
};

// Converts every input of the plan into its outputs; those of one input
// (the six views of --mode all) come from one decode. The number of
// outputs that could not be written. Stops, with the outputs being written
// removed, when the user interrupts.
int ConvertAll(const RunPlan& plan, const BatchOptions& options);

#endif
