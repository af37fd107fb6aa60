#pragma once

#include "Acceptance/ApplicationAcceptanceHarness.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <string>

// What the acceptance tests share: the runtime tests' store, clock and configurations, and a harness over them whose
// month images are quick stand-ins.
class AcceptanceTest : public RuntimeTest {
protected:
    static ApplicationRuntime::Dependencies quickImages() {
        ApplicationRuntime::Dependencies dependencies;
        dependencies.shareImageRender = &fakeRender;
        return dependencies;
    }

    ApplicationAcceptanceHarness launch(const ApplicationConfiguration& config,
                                        ApplicationRuntime::Dependencies dependencies = quickImages()) {
        return ApplicationAcceptanceHarness::launch(
            config, [this] { return now; }, std::move(dependencies));
    }
};

// The text of the error an action throws, or "no error".
template <typename Error, typename Action> std::string thrownText(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}
