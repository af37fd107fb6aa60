#pragma once

#include <string>

// Checks of single controls as the accessibility tree shows them: a later day that cannot be opened, a control that
// takes keyboard focus, controls that are disabled and swallow a press, an element without help. Each searches the
// whole tree afresh, runs to its end without waiting, and throws the first failure it meets; a failed attribute read
// is a verdict of the check, never queryFailed. Main thread only.
namespace AcceptanceProcessReporter {

// Every element labelled with the text (or with a label containing it) offers no press and cannot be given focus.
// controlNotFound when none is labelled so; futureDateIsEditable for the first that can be pressed or focused.
void verifyNonEditableDate(const std::string& label);
// The first pressable control labelled exactly so takes focus and reports it; the focus is taken away again.
// controlNotFound without such a control; controlNotKeyboardFocusable otherwise.
void verifyKeyboardFocus(const std::string& label);
// Every element labelled with the text that reports an enabled state reports it off and does not keep focus when
// given it; each is then pressed (the press is real: the caller checks that nothing changed). controlNotFound when
// no such element reports an enabled state; controlNotDisabled or disabledControlKeyboardFocusable for the first that
// fails.
void verifyDisabledControl(const std::string& label);
// The element carrying the identifier has no help text, or an empty one. controlNotFound when nothing carries it;
// unexpectedHelp for a non-empty help text.
void verifyNoHelp(const std::string& identifier);

} // namespace AcceptanceProcessReporter
