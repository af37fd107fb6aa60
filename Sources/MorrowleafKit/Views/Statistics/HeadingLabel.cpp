#include "Views/Statistics/HeadingLabel.h"

#include "Views/Style/StyledText.h"

#include <algorithm>
#include <cmath>

namespace StatisticsViewParts {

using Weight = CalendarHomeTypography::Weight;

HeadingLabel::HeadingLabel(QWidget* parent) : StyledTextLabel(parent) {
    setHeading(true);
}

void HeadingLabel::fit(const std::string& heading, double size, int width) {
    double fitted = size;
    const double natural = StyledText(heading, size, Weight::semibold, -0.06 * size).width();
    if (natural > width && natural > 0) {
        fitted = std::max(0.7 * size, size * width / natural);
    }
    if (heading != text() || fitted != m_size) {
        m_size = fitted;
        setText(heading, fitted, Weight::semibold, -0.06 * fitted);
    }
    m_frameHeight = static_cast<int>(std::ceil(StyledText(heading, size, Weight::semibold).height()));
}

} // namespace StatisticsViewParts
