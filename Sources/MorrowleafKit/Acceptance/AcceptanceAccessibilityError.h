#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// A failure of what an acceptance run sees or does through the accessibility interface, of a wait for a state, or of
// synthesised input. It ends the run; what() is its debug text, which goes into the failure report and which test
// drivers search: "MorrowleafKit.AcceptanceAccessibilityError." followed by the case and, for a case with a payload,
// the payload in parentheses (texts quoted, lists in brackets, result codes in decimal).
class AcceptanceAccessibilityError : public std::exception {
public:
    // The cases with a payload come first.
    enum class Case {
        unexpectedSharePNGFileName,
        activityLineNotFound,
        activityLinePositionUnavailable,
        activityLineSizeUnavailable,
        calendarDayCellNotFound,
        calendarDayCellSizeUnavailable,
        calendarContentNotFound,
        applicationRegionFrameUnavailable,
        contentNotReady,
        controlNotDisabled,
        controlNotKeyboardFocusable,
        controlNotReady,
        disabledControlKeyboardFocusable,
        futureDateIsEditable,
        interactionFailed,
        queryFailed,
        statisticsRegionFrameUnavailable,
        statisticsRegionNotFound,
        textFieldNotFound,
        unexpectedHelp,
        savePanelNotFound,
        savePanelUsesConfiguredOutput,
        shareImagePreviewMismatch,
        sharePNGUnavailable,
        sharePNGWriteUnexpectedlySucceeded,
        disabledControlActivated,
        dateInspectorTransitionNotObserved,
        interactionTimedOut,
        keyboardEventUnavailable,
        mainWindowUnavailable,
        menuBarActionUnavailable,
        pointerEventUnavailable,
        statisticsTransitionNotObserved,
        statisticsScrollUnavailable,
        textFieldSelectionUnavailable,
        unexpectedStatisticsTransition,
        unexpectedDateInspectorTransition,
        windowUnavailable,
    };

    // Each text payload is the label, identifier, text or name the failing step was looking for.
    // The file name the save panel proposed.
    static AcceptanceAccessibilityError unexpectedSharePNGFileName(std::string fileName) {
        return withText(Case::unexpectedSharePNGFileName, std::move(fileName));
    }
    // A calendar activity line's identifier.
    static AcceptanceAccessibilityError activityLineNotFound(std::string identifier) {
        return withText(Case::activityLineNotFound, std::move(identifier));
    }
    static AcceptanceAccessibilityError activityLinePositionUnavailable(std::string identifier) {
        return withText(Case::activityLinePositionUnavailable, std::move(identifier));
    }
    static AcceptanceAccessibilityError activityLineSizeUnavailable(std::string identifier) {
        return withText(Case::activityLineSizeUnavailable, std::move(identifier));
    }
    // A calendar day cell's identifier.
    static AcceptanceAccessibilityError calendarDayCellNotFound(std::string identifier) {
        return withText(Case::calendarDayCellNotFound, std::move(identifier));
    }
    static AcceptanceAccessibilityError calendarDayCellSizeUnavailable(std::string identifier) {
        return withText(Case::calendarDayCellSizeUnavailable, std::move(identifier));
    }
    // Looked for in a day's content.
    static AcceptanceAccessibilityError calendarContentNotFound(std::string identifier) {
        return withText(Case::calendarContentNotFound, std::move(identifier));
    }
    // A region name, or the identifier of a clicked or verified element.
    static AcceptanceAccessibilityError applicationRegionFrameUnavailable(std::string name) {
        return withText(Case::applicationRegionFrameUnavailable, std::move(name));
    }
    // The required texts that were not seen, and the related texts that were.
    static AcceptanceAccessibilityError contentNotReady(std::vector<std::string> required,
                                                        std::vector<std::string> observed);
    static AcceptanceAccessibilityError controlNotDisabled(std::string label) {
        return withText(Case::controlNotDisabled, std::move(label));
    }
    static AcceptanceAccessibilityError controlNotKeyboardFocusable(std::string label) {
        return withText(Case::controlNotKeyboardFocusable, std::move(label));
    }
    static AcceptanceAccessibilityError controlNotReady(std::string label) {
        return withText(Case::controlNotReady, std::move(label));
    }
    static AcceptanceAccessibilityError disabledControlKeyboardFocusable(std::string label) {
        return withText(Case::disabledControlKeyboardFocusable, std::move(label));
    }
    // The date control's label.
    static AcceptanceAccessibilityError futureDateIsEditable(std::string label) {
        return withText(Case::futureDateIsEditable, std::move(label));
    }
    static AcceptanceAccessibilityError interactionFailed(std::string context, std::string reason);
    // A platform result code.
    static AcceptanceAccessibilityError queryFailed(std::int32_t code);
    static AcceptanceAccessibilityError statisticsRegionFrameUnavailable(std::string region) {
        return withText(Case::statisticsRegionFrameUnavailable, std::move(region));
    }
    static AcceptanceAccessibilityError statisticsRegionNotFound(std::string region) {
        return withText(Case::statisticsRegionNotFound, std::move(region));
    }
    // The text-field value looked for.
    static AcceptanceAccessibilityError textFieldNotFound(std::string value) {
        return withText(Case::textFieldNotFound, std::move(value));
    }
    static AcceptanceAccessibilityError unexpectedHelp(std::string identifier) {
        return withText(Case::unexpectedHelp, std::move(identifier));
    }

    static AcceptanceAccessibilityError savePanelNotFound() {
        return AcceptanceAccessibilityError(Case::savePanelNotFound);
    }
    static AcceptanceAccessibilityError savePanelUsesConfiguredOutput() {
        return AcceptanceAccessibilityError(Case::savePanelUsesConfiguredOutput);
    }
    static AcceptanceAccessibilityError shareImagePreviewMismatch() {
        return AcceptanceAccessibilityError(Case::shareImagePreviewMismatch);
    }
    static AcceptanceAccessibilityError sharePNGUnavailable() {
        return AcceptanceAccessibilityError(Case::sharePNGUnavailable);
    }
    static AcceptanceAccessibilityError sharePNGWriteUnexpectedlySucceeded() {
        return AcceptanceAccessibilityError(Case::sharePNGWriteUnexpectedlySucceeded);
    }
    static AcceptanceAccessibilityError disabledControlActivated() {
        return AcceptanceAccessibilityError(Case::disabledControlActivated);
    }
    static AcceptanceAccessibilityError dateInspectorTransitionNotObserved() {
        return AcceptanceAccessibilityError(Case::dateInspectorTransitionNotObserved);
    }
    static AcceptanceAccessibilityError interactionTimedOut() {
        return AcceptanceAccessibilityError(Case::interactionTimedOut);
    }
    static AcceptanceAccessibilityError keyboardEventUnavailable() {
        return AcceptanceAccessibilityError(Case::keyboardEventUnavailable);
    }
    static AcceptanceAccessibilityError mainWindowUnavailable() {
        return AcceptanceAccessibilityError(Case::mainWindowUnavailable);
    }
    static AcceptanceAccessibilityError menuBarActionUnavailable() {
        return AcceptanceAccessibilityError(Case::menuBarActionUnavailable);
    }
    static AcceptanceAccessibilityError pointerEventUnavailable() {
        return AcceptanceAccessibilityError(Case::pointerEventUnavailable);
    }
    static AcceptanceAccessibilityError statisticsTransitionNotObserved() {
        return AcceptanceAccessibilityError(Case::statisticsTransitionNotObserved);
    }
    static AcceptanceAccessibilityError statisticsScrollUnavailable() {
        return AcceptanceAccessibilityError(Case::statisticsScrollUnavailable);
    }
    static AcceptanceAccessibilityError textFieldSelectionUnavailable() {
        return AcceptanceAccessibilityError(Case::textFieldSelectionUnavailable);
    }
    static AcceptanceAccessibilityError unexpectedStatisticsTransition() {
        return AcceptanceAccessibilityError(Case::unexpectedStatisticsTransition);
    }
    static AcceptanceAccessibilityError unexpectedDateInspectorTransition() {
        return AcceptanceAccessibilityError(Case::unexpectedDateInspectorTransition);
    }
    static AcceptanceAccessibilityError windowUnavailable() {
        return AcceptanceAccessibilityError(Case::windowUnavailable);
    }

    Case errorCase() const { return m_case; }
    // The one text of a text case; the context and the reason of interactionFailed.
    const std::vector<std::string>& texts() const { return m_texts; }
    const std::vector<std::string>& required() const { return m_required; }
    const std::vector<std::string>& observed() const { return m_observed; }
    std::int32_t code() const { return m_code; }
    const std::string& debugDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    explicit AcceptanceAccessibilityError(Case errorCase);
    static AcceptanceAccessibilityError withText(Case errorCase, std::string text);
    void describe();

    Case m_case;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_required;
    std::vector<std::string> m_observed;
    std::int32_t m_code = 0;
    std::string m_description;
};
