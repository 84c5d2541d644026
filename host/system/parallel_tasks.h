// Tasks run side by side on threads of their own, for work that one output
// splits into independent pieces (a PNG's bands).
#ifndef QUARVELTON_HOST_SYSTEM_PARALLEL_TASKS_H
#define QUARVELTON_HOST_SYSTEM_PARALLEL_TASKS_H

#include <functional>
#include <vector>

// Runs every task, on at most `threads` threads at once (this one among
// them), and returns when all are done. A thread that cannot be started
// leaves its tasks to the others; with none, they run here, one by one.
void RunInParallel(std::vector<std::function<void()>>& tasks, int threads);

#endif
