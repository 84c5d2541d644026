// Ctrl-C, Ctrl-Break and closing the console window: a run stops at its next
// row, removes its temporary output and its own settings folder, and exits
// with a failure, instead of leaving them behind with a status of success.
#ifndef QUARVELTON_HOST_INTERRUPTION_H
#define QUARVELTON_HOST_INTERRUPTION_H

// Starts listening for the console's events.
void WatchForInterruption();

// Whether the user has asked the run to stop.
bool Interrupted();

// Says that the cleanup is done: a handler that keeps a closing console
// from ending the process lets it go.
void CleanupDone();

// The exit status of an interrupted run: 128 + SIGINT, as shells report it.
constexpr int kInterruptedStatus = 130;

#endif
