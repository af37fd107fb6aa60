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
    // How a launch failed: the child ended with a failure of its own (a status, standard error, a failure text), or
    // it ended without a word: trapped before it wrote anything, or ended well without writing its report.
    enum class LaunchFailure { childFailed, childEndedSilently };

    // The label, identifier or other text that was asked for.
    static ApplicationAcceptanceError controlNotFound(std::string label);
    static ApplicationAcceptanceError invalidReportName(std::string name);
    // The failure text the launcher built.
    static ApplicationAcceptanceError launchFailed(std::string failure,
                                                   LaunchFailure kind = LaunchFailure::childFailed);
    static ApplicationAcceptanceError launchTimedOut();

    // A child whose first screen showed none of the texts it waited for: launchFailed whose text holds the
    // "pre-interaction" phase and the empty observation of the page names or of the consent buttons. Worth one
    // more launch.
    bool isPreInteractionAccessibilityFailure() const;
    // Whether the launcher starts the child once more after this failure: a first screen that never came, whatever
    // the script; a child that ended silently, only when the script may be repeated.
    bool warrantsAnotherLaunch(bool scriptMayBeRepeated) const;

    Case errorCase() const { return m_case; }
    // The payload; absent for launchTimedOut.
    const std::optional<std::string>& text() const { return m_text; }
    // Absent for the other cases.
    std::optional<LaunchFailure> launchFailure() const { return m_launchFailure; }
    const std::string& debugDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    bool operator==(const ApplicationAcceptanceError& other) const {
        return m_case == other.m_case && m_text == other.m_text && m_launchFailure == other.m_launchFailure;
    }

private:
    ApplicationAcceptanceError(Case errorCase, std::optional<std::string> text,
                               std::optional<LaunchFailure> launchFailure = std::nullopt);

    Case m_case;
    std::optional<std::string> m_text;
    std::optional<LaunchFailure> m_launchFailure;
    std::string m_description;
};
