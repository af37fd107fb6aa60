#include "Acceptance/ApplicationAcceptanceError.h"

#include "Acceptance/AcceptanceDebugText.h"

#include <string_view>

namespace {

const char* caseName(ApplicationAcceptanceError::Case errorCase) {
    switch (errorCase) {
    case ApplicationAcceptanceError::Case::controlNotFound:
        return "controlNotFound";
    case ApplicationAcceptanceError::Case::invalidReportName:
        return "invalidReportName";
    case ApplicationAcceptanceError::Case::launchFailed:
        return "launchFailed";
    case ApplicationAcceptanceError::Case::launchTimedOut:
        return "launchTimedOut";
    }
    return "";
}

} // namespace

ApplicationAcceptanceError::ApplicationAcceptanceError(Case errorCase, std::optional<std::string> text,
                                                       std::optional<LaunchFailure> launchFailure)
    : m_case(errorCase), m_text(std::move(text)), m_launchFailure(launchFailure) {
    m_description = AcceptanceDebugText::qualified("ApplicationAcceptanceError") + "." + caseName(m_case);
    if (m_text) {
        m_description.append("(").append(AcceptanceDebugText::quoted(*m_text)).append(")");
    }
}

ApplicationAcceptanceError ApplicationAcceptanceError::controlNotFound(std::string label) {
    return ApplicationAcceptanceError(Case::controlNotFound, std::move(label));
}

ApplicationAcceptanceError ApplicationAcceptanceError::invalidReportName(std::string name) {
    return ApplicationAcceptanceError(Case::invalidReportName, std::move(name));
}

ApplicationAcceptanceError ApplicationAcceptanceError::launchFailed(std::string failure, LaunchFailure kind) {
    return ApplicationAcceptanceError(Case::launchFailed, std::move(failure), kind);
}

ApplicationAcceptanceError ApplicationAcceptanceError::launchTimedOut() {
    return ApplicationAcceptanceError(Case::launchTimedOut, std::nullopt);
}

bool ApplicationAcceptanceError::isPreInteractionAccessibilityFailure() const {
    if (m_case != Case::launchFailed || !m_text) {
        return false;
    }
    const std::string& text = *m_text;
    const auto holds = [&text](std::string_view part) { return text.find(part) != std::string::npos; };
    return holds("Acceptance phase: pre-interaction") &&
           (holds(R"(contentNotReady(required: ["Activities", "Calendar"], observed: []))") ||
            holds(R"(contentNotReady(required: ["参加匿名使用改进", "暂不参加"], observed: []))"));
}

bool ApplicationAcceptanceError::warrantsAnotherLaunch(bool scriptMayBeRepeated) const {
    if (isPreInteractionAccessibilityFailure()) {
        return true;
    }
    return m_launchFailure == LaunchFailure::childEndedSilently && scriptMayBeRepeated;
}
