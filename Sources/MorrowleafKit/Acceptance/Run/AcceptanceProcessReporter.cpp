#include "Acceptance/Run/AcceptanceProcessReporter.h"

#include "Acceptance/AcceptanceLaunchRequest.h"
#include "Acceptance/Run/AcceptanceRun.h"
#include "Runtime/ApplicationRuntime.h"

#include <QPointer>

namespace AcceptanceProcessReporter {

void completeLaunchIfRequested(ApplicationRuntime& runtime) {
    std::optional<AcceptanceLaunchRequest> request =
        AcceptanceLaunchRequest::fromEnvironment(ApplicationConfiguration::currentProcessEnvironment());
    if (!request) {
        return;
    }
    postToMainThread([request = std::move(*request), runtime = QPointer<ApplicationRuntime>(&runtime)]() mutable {
        if (!runtime.isNull()) {
            // The run ends the process itself; nothing keeps its task.
            run(std::move(request), *runtime);
        }
    });
}

} // namespace AcceptanceProcessReporter
