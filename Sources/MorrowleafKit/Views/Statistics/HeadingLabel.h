#pragma once

#include "Views/Widgets/StyledTextLabel.h"

#include <string>

namespace StatisticsViewParts {

// The page heading: one line that shrinks to 0.7 of its size before it is cut, read as a heading.
class HeadingLabel : public StyledTextLabel {
public:
    explicit HeadingLabel(QWidget* parent);

    // Sets the text at `size` points, smaller where `width` is too narrow for it.
    void fit(const std::string& heading, double size, int width);

    int frameHeight() const { return m_frameHeight; }

private:
    double m_size = 0;
    int m_frameHeight = 0;
};

} // namespace StatisticsViewParts
