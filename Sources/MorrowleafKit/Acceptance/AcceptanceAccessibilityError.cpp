/*
 * Builds the errors of the acceptance accessibility checks and the one-line text that describes
 * each. The constructor stores the case and describes it at once; the factories start from that
 * object, fill in the details their case carries, and describe it again. `describe` reads only the
 * stored members, so it has to run after the last of them is set. The text is the qualified type
 * name, a dot, the case name and, where there are details, those in parentheses.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"

#include "Acceptance/AcceptanceDebugText.h"

namespace {

// Gives the enumerator's own spelling as a string literal, so the pointer stays valid for the
// whole run. A renamed case needs its string changed by hand.
const char* caseName(AcceptanceAccessibilityError::Case errorCase) {
    using Case = AcceptanceAccessibilityError::Case;
    // With no `default`, a compiler that checks switches over enums can point out a case added
    // without a name here.
    switch (errorCase) {
    case Case::unexpectedSharePNGFileName:
        return "unexpectedSharePNGFileName";
    case Case::activityLineNotFound:
        return "activityLineNotFound";
    case Case::activityLinePositionUnavailable:
        return "activityLinePositionUnavailable";
    case Case::activityLineSizeUnavailable:
        return "activityLineSizeUnavailable";
    case Case::calendarDayCellNotFound:
        return "calendarDayCellNotFound";
    case Case::calendarDayCellSizeUnavailable:
        return "calendarDayCellSizeUnavailable";
    case Case::calendarContentNotFound:
        return "calendarContentNotFound";
    case Case::applicationRegionFrameUnavailable:
        return "applicationRegionFrameUnavailable";
    case Case::contentNotReady:
        return "contentNotReady";
    case Case::controlNotDisabled:
        return "controlNotDisabled";
    case Case::controlNotKeyboardFocusable:
        return "controlNotKeyboardFocusable";
    case Case::controlNotReady:
        return "controlNotReady";
    case Case::disabledControlKeyboardFocusable:
        return "disabledControlKeyboardFocusable";
    case Case::futureDateIsEditable:
        return "futureDateIsEditable";
    case Case::interactionFailed:
        return "interactionFailed";
    case Case::queryFailed:
        return "queryFailed";
    case Case::statisticsRegionFrameUnavailable:
        return "statisticsRegionFrameUnavailable";
    case Case::statisticsRegionNotFound:
        return "statisticsRegionNotFound";
    case Case::textFieldNotFound:
        return "textFieldNotFound";
    case Case::unexpectedHelp:
        return "unexpectedHelp";
    case Case::savePanelNotFound:
        return "savePanelNotFound";
    case Case::savePanelUsesConfiguredOutput:
        return "savePanelUsesConfiguredOutput";
    case Case::shareImagePreviewMismatch:
        return "shareImagePreviewMismatch";
    case Case::sharePNGUnavailable:
        return "sharePNGUnavailable";
    case Case::sharePNGWriteUnexpectedlySucceeded:
        return "sharePNGWriteUnexpectedlySucceeded";
    case Case::disabledControlActivated:
        return "disabledControlActivated";
    case Case::dateInspectorTransitionNotObserved:
        return "dateInspectorTransitionNotObserved";
    case Case::interactionTimedOut:
        return "interactionTimedOut";
    case Case::keyboardEventUnavailable:
        return "keyboardEventUnavailable";
    case Case::mainWindowUnavailable:
        return "mainWindowUnavailable";
    case Case::menuBarActionUnavailable:
        return "menuBarActionUnavailable";
    case Case::pointerEventUnavailable:
        return "pointerEventUnavailable";
    case Case::statisticsTransitionNotObserved:
        return "statisticsTransitionNotObserved";
    case Case::statisticsScrollUnavailable:
        return "statisticsScrollUnavailable";
    case Case::textFieldSelectionUnavailable:
        return "textFieldSelectionUnavailable";
    case Case::unexpectedStatisticsTransition:
        return "unexpectedStatisticsTransition";
    case Case::unexpectedDateInspectorTransition:
        return "unexpectedDateInspectorTransition";
    case Case::windowUnavailable:
        return "windowUnavailable";
    }
    // Reached only by a value that matches no label above; the description then ends at its dot.
    return "";
}

} // namespace

AcceptanceAccessibilityError::AcceptanceAccessibilityError(Case errorCase) : m_case(errorCase) {
    // Gives a case without details its complete description; the factories replace this text once
    // their details are in.
    describe();
}

// Suits cases that carry one text. `describe` leaves `m_texts` out for `contentNotReady` and
// `queryFailed`, so a text given with those would be stored but not shown.
AcceptanceAccessibilityError AcceptanceAccessibilityError::withText(Case errorCase, std::string text) {
    AcceptanceAccessibilityError error(errorCase);
    error.m_texts.push_back(std::move(text));
    error.describe();
    return error;
}

AcceptanceAccessibilityError AcceptanceAccessibilityError::contentNotReady(std::vector<std::string> required,
                                                                           std::vector<std::string> observed) {
    AcceptanceAccessibilityError error(Case::contentNotReady);
    error.m_required = std::move(required);
    error.m_observed = std::move(observed);
    // The constructor described the error while both lists were still unfilled, so the text is
    // made anew here.
    error.describe();
    return error;
}

AcceptanceAccessibilityError AcceptanceAccessibilityError::interactionFailed(std::string context, std::string reason) {
    AcceptanceAccessibilityError error(Case::interactionFailed);
    // Order matters: the context is shown first, the reason second.
    error.m_texts = {std::move(context), std::move(reason)};
    error.describe();
    return error;
}

AcceptanceAccessibilityError AcceptanceAccessibilityError::queryFailed(std::int32_t code) {
    AcceptanceAccessibilityError error(Case::queryFailed);
    error.m_code = code;
    error.describe();
    return error;
}

// Starts with an assignment, not an append, so a second call replaces the earlier text instead of
// adding to it.
void AcceptanceAccessibilityError::describe() {
    m_description = AcceptanceDebugText::qualified("AcceptanceAccessibilityError") + "." + caseName(m_case);
    switch (m_case) {
    case Case::contentNotReady:
        m_description += "(required: " + AcceptanceDebugText::quotedList(m_required) +
                         ", observed: " + AcceptanceDebugText::quotedList(m_observed) + ")";
        // Returns before the shared text part below, as the lists are this case's only details.
        // Both are shown even when empty.
        return;
    case Case::queryFailed:
        m_description.append("(").append(std::to_string(m_code)).append(")");
        return;
    default:
        break;
    }
    // No texts means no parentheses: the description stays at the case name. A single empty string
    // still counts as a text and gets them.
    if (m_texts.empty()) {
        return;
    }
    m_description += "(";
    for (std::size_t index = 0; index < m_texts.size(); ++index) {
        // The separator goes before every text but the first: context `a` and reason `b` give `(`,
        // quoted `a`, `, `, quoted `b`, `)`.
        m_description += (index > 0 ? ", " : "") + AcceptanceDebugText::quoted(m_texts[index]);
    }
    m_description += ")";
}
