#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text operations over ICU; texts are UTF-8.
namespace Text {

// Removes leading and trailing white space and line breaks (Unicode White_Space: spaces, tabs,
// line and paragraph separators, NEL and the like).
std::string trimmingWhitespaceAndNewlines(std::string_view text);
bool isBlank(std::string_view text);

// Equal under Unicode canonical equivalence ("é" precomposed equals "e" + combining acute).
bool canonicallyEqual(std::string_view first, std::string_view second);

// The canonical composition (NFC) of the text: canonically equal texts have the same bytes.
std::string canonicallyComposed(std::string_view text);
// Canonically composed, without duplicates, in the order of Unicode scalar values (the byte order of UTF-8).
std::vector<std::string> sortedByScalarValues(std::vector<std::string> texts);

// Case folded in the "en_US_POSIX" locale (lower case, no locale-specific tailoring).
std::string lowercased(std::string_view text);

// The text with differences of case and compatibility forms folded away (NFKC_Casefold), locale-independent: texts
// that a file system ignoring case takes for one name fold alike. Bytes that are no UTF-8 fold as U+FFFD.
std::string caseFolded(std::string_view text);

// The order of file-browser sorting: case-insensitive, digits compared by value ("Item 2" < "Item 10"),
// ties broken by a full comparison so that distinct texts never compare equal.
std::weak_ordering localizedStandardCompare(std::string_view first, std::string_view second);
// A key whose byte order is the order above up to its tie-break: where two keys are equal, compare the texts
// themselves. Faster than localizedStandardCompare when one text takes part in many comparisons (sorting).
std::string localizedStandardSortKey(std::string_view text);

// A stretch of a paragraph that runs in one direction, in UTF-16 code units of the paragraph.
struct DirectionalRun {
    std::size_t start = 0;
    std::size_t length = 0;
    bool isRightToLeft = false;

    bool operator==(const DirectionalRun&) const = default;
};
// The paragraph's runs in the order they show from left to right, as Unicode's bidirectional algorithm orders one
// paragraph whose direction is that of its first strong letter (left to right when it has none).
std::vector<DirectionalRun> visualRuns(std::u16string_view paragraph);

// `inserted` (a name or a date placed inside other text) set apart between Unicode's first-strong isolate and its pop:
// laid out as one unit in the direction of its own first strong letter, whatever the text around it. For drawing
// only; what is read out keeps the text as it is.
std::string isolated(std::string_view inserted);

} // namespace Text
