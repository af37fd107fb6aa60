#pragma once

#include <utility>

// An interface whose text offsets answer Linux readers in characters (code points, as AT-SPI counts them), while this
// process's walk reads a text's ranges in UTF-16 code units, as the acceptance contract counts them.
class AccessibilityStatedText {
public:
    virtual ~AccessibilityStatedText() = default;
    // The selected range, or the caret as an empty range, in UTF-16 code units: its location and its length.
    virtual std::pair<int, int> statedSelectedTextRange() const = 0;
};
