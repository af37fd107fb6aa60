#pragma once

#include "Acceptance/AcceptanceLaunchRequest.h"
#include "Platform/Task.h"

#include <chrono>
#include <functional>
#include <string>

class ApplicationRuntime;

// How an acceptance run ends the process. The program's own ends the process at once, after standard error has
// been written and synced (exit() would run static destructors while Qt and worker threads still live), or quits
// as a person's Quit would; tests hand in their own.
struct AcceptanceRunEnding {
    // Ends the process with the status, at once: nothing else runs.
    std::function<void(int status)> exitImmediately;
    // Quits the application through its normal end.
    std::function<void()> terminate;
    // Writes a failure text to standard error and syncs it.
    std::function<void(const std::string& text)> writeStandardError;

    static AcceptanceRunEnding process();
};

namespace AcceptanceProcessReporter {

inline constexpr int failureExitStatus = 1;
inline constexpr std::chrono::milliseconds bringingForwardPause{100};
// The date inspector is closed and opened again around the calendar's measurement with this pause after each, and a
// validation message on screen gets it before the regions are measured.
inline constexpr std::chrono::milliseconds measuringPause{250};

// The acceptance run: brings the main window forward; with a script, waits for the first screen, activates each
// control label and performs each interaction, one after the other; waits for the texts the state must show (a
// script that saves, cancels or fails the month image takes the runtime's own texts instead); measures the rendered
// geometry; writes the report into the configured output folder; and ends the process: at once with status 0 after
// a share step, else through a normal quit. The first failure writes "Acceptance phase: ..." and the error's debug
// text beside the report (only for a report name the name rule accepts) and to standard error, and ends the process
// with failureExitStatus.
Task<void> run(AcceptanceLaunchRequest request, ApplicationRuntime& runtime,
               AcceptanceRunEnding ending = AcceptanceRunEnding::process());

} // namespace AcceptanceProcessReporter
