#pragma once

#include <exception>
#include <optional>
#include <string>

// A failure on the test-facing side of an acceptance run: a control that is not there, a refused report name, a
// child process that failed or did not end. what() is the full debug text, "MorrowleafKit.ApplicationAcceptanceError."
// followed by the case and its quoted payload.
class ApplicationAcceptanceError : public std::exception {
public:
    enum class Case { controlNotFound, invalidReportName, launchFailed, launchTimedOut };

    // The label, identifier or other text that was asked for.
    static ApplicationAcceptanceError controlNotFound(std::string label);
    static ApplicationAcceptanceError invalidReportName(std::string name);
    // The failure text the launcher built.
    static ApplicationAcceptanceError launchFailed(std::string failure);
    static ApplicationAcceptanceError launchTimedOut();

    // A child whose first screen showed none of the texts it waited for: launchFailed whose text holds the
    // "pre-interaction" phase and the empty observation of the page names or of the consent buttons. Worth one
    // more launch.
    bool isPreInteractionAccessibilityFailure() const;

    Case errorCase() const { return m_case; }
    // The payload; absent for launchTimedOut.
    const std::optional<std::string>& text() const { return m_text; }
    const std::string& debugDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    bool operator==(const ApplicationAcceptanceError& other) const {
        return m_case == other.m_case && m_text == other.m_text;
    }

private:
    ApplicationAcceptanceError(Case errorCase, std::optional<std::string> text);

    Case m_case;
    std::optional<std::string> m_text;
    std::string m_description;
};
