/*
 * Draws a faint line, one pixel high, across the full width of a widget whose fixed height leaves
 * the same padding above and below it, and gives it a name for accessibility readers.
 */
#include "Views/Statistics/EndedDivider.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

namespace StatisticsViewParts {

EndedDivider::EndedDivider(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::statisticsEndedDivider));
    setAccessibleName(QString::fromUtf8(AccessibilityLabels::statisticsEndedDivider));
    setFixedHeight(1 + 2 * padding);
}

void EndedDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, padding, width(), 1), CalendarHomeStyle::color("#000000", 0.1));
}

} // namespace StatisticsViewParts
