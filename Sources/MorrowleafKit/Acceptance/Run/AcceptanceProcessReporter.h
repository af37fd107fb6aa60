#pragma once

class ApplicationRuntime;

// The application's side of an acceptance run (the queries, waits, input, geometry, the run and the interaction
// performer live in this namespace too, each in its own unit).
namespace AcceptanceProcessReporter {

// The launch hook, for when the root view appears. With MORROWLEAF_ACCEPTANCE_REPORT in the environment (any value)
// it reads the control labels and the script from theirs and starts the acceptance run, which begins on the main
// thread once this call and the work already queued there have returned; without it, nothing happens. Every call
// starts a run of its own: the caller makes sure there is one per process.
void completeLaunchIfRequested(ApplicationRuntime& runtime);

} // namespace AcceptanceProcessReporter
