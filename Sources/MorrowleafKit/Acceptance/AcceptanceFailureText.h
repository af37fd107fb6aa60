#pragma once

#include <exception>
#include <string>
#include <string_view>

// What a failed acceptance run writes beside the report and to standard error: its phase and the full debug text of
// the error that ended it. Test drivers search these texts (the launcher's retry rule among them).
namespace AcceptanceFailureText {

inline constexpr std::string_view preInteractionPhase = "pre-interaction";
inline constexpr std::string_view interactionsPhase = "interactions";

// The error's full debug text: the acceptance errors their own; the runtime's and the store's errors
// "MorrowleafKit.", their type, a point, their case and payload (the store's message quoted); any other error its
// message.
std::string errorDescription(const std::exception_ptr& error);

// "Acceptance phase: " and the phase, then "Unable to write acceptance report: " and the description, each line
// ended by a line feed.
std::string text(std::string_view phase, std::string_view errorDescription);

} // namespace AcceptanceFailureText
