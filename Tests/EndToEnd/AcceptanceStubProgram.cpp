// Stands in for the program when the launcher is tested on children that crash, fail, hang or write nothing. It
// reads the acceptance variables as the program does and acts as ACCEPTANCE_STUB_MODE says; every start is counted
// in ACCEPTANCE_STUB_STATE, where it also leaves what it was given.

#include "Platform/Json.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// An unset variable reads the same as an empty one; building a string straight from the null that
// getenv returns would be undefined.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A file that can't be opened gives empty text instead of an error, which countStart relies on
// before the counter exists.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts this start and returns its number, 1 for the first.
int countStart(const std::filesystem::path& state) {
    const std::filesystem::path counter = state / "starts";
    // atoi turns empty text into 0, so the first start gets 1; a counter holding "1" makes the
    // next start 2. Nothing locks the file, so starts must follow one another.
    const int starts = std::atoi(readFile(counter).c_str()) + 1;
    writeFile(counter, std::to_string(starts));
    return starts;
}

} // namespace

int main(int argc, char**) {
    const std::filesystem::path state = variable("ACCEPTANCE_STUB_STATE");
    const std::string mode = variable("ACCEPTANCE_STUB_MODE");
    // Counted before the configuration is read, so a start that ends on a parsing exception still
    // counts.
    const int start = countStart(state);

    const std::filesystem::path configurationPath = variable("MORROWLEAF_ACCEPTANCE_CONFIGURATION");
    const std::string reportName = variable("MORROWLEAF_ACCEPTANCE_REPORT");
    const std::filesystem::path output =
        Json::fileURL(nlohmann::json::parse(readFile(configurationPath)).at("outputDirectory"));
    const std::filesystem::path report = output / reportName;

    nlohmann::json given;
    // argc includes the program's own name, so 0 here means that no arguments were passed.
    given["arguments"] = argc - 1;
    given["configuration"] = configurationPath.string();
    // Checked while the child runs, because the launcher test expects the file to be gone
    // afterwards.
    given["configurationExists"] = std::filesystem::exists(configurationPath);
    given["report"] = reportName;
    given["controls"] = variable("MORROWLEAF_ACCEPTANCE_CONTROLS");
    given["interactions"] = variable("MORROWLEAF_ACCEPTANCE_INTERACTIONS");
    // Written before the mode is acted on, so even a crash leaves it. The start number keeps a
    // second attempt from overwriting the first: given-1.json, then given-2.json.
    writeFile(state / ("given-" + std::to_string(start) + ".json"), given.dump());

    if (mode == "report") {
        std::filesystem::copy_file(variable("ACCEPTANCE_STUB_REPORT"), report,
                                   std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    if (mode == "crash") {
        // Ends the process by a signal instead of an exit status; the launcher test expects this
        // as "status 5, reason 2".
        std::raise(SIGTRAP);
    }
    if (mode == "fail") {
        std::fputs("The stub could not go on.\n", stderr);
        // With report.json as the report name this becomes report.json.error. The launcher's
        // message carries the standard error text first, then this one.
        writeFile(output / (reportName + ".error"), "Acceptance phase: interactions\nUnable to write acceptance "
                                                    "report: the stub's own failure\n");
        return 3;
    }
    if (mode == "silent") {
        return 0;
    }
    if (mode == "hang") {
        // Says whether it came into being ignoring the request to end, and who it is.
        struct sigaction termination {};
        ::sigaction(SIGTERM, nullptr, &termination);
        nlohmann::json ready;
        ready["pid"] = ::getpid();
        ready["ignoring"] = termination.sa_handler == SIG_IGN;
        writeFile(state / "hang-ready.json", ready.dump());
        std::signal(SIGTERM, SIG_IGN);
        while (true) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (mode == "first-screen-once") {
        // The count kept in the state folder tells the attempts apart, since each is a new
        // process: the first fails with status 1, later ones deliver the report.
        if (start == 1) {
            const std::string text = "Acceptance phase: pre-interaction\nUnable to write acceptance report: "
                                     "MorrowleafKit.AcceptanceAccessibilityError.contentNotReady(required: "
                                     "[\"Activities\", \"Calendar\"], observed: [])\n";
            writeFile(output / (reportName + ".error"), text);
            std::fputs(text.c_str(), stderr);
            return 1;
        }
        std::filesystem::copy_file(variable("ACCEPTANCE_STUB_REPORT"), report,
                                   std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    // An unset or unknown mode ends here, with a status that no other mode returns.
    return 64;
}
