#pragma once

#include "Shell/CalendarHomeTypography.h"

#include <QColor>
#include <QRectF>
#include <string_view>

class QPainter;

// Text in the application's faces on one line (CalendarHomeTypography::text), with letter tracking: the unit views
// measure and draw styled text with.
class StyledText {
public:
    StyledText() = default;
    StyledText(std::string_view text, double size, CalendarHomeTypography::Weight weight, double tracking = 0);

    bool isEmpty() const { return m_runs.empty(); }
    double width() const { return m_width; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double height() const { return m_ascent + m_descent; }
    const CalendarHomeTypography::StyledText& runs() const { return m_runs; }

    // Drawn in one colour, aligned in `rect` (the line box centred vertically unless aligned top or bottom); never
    // wrapped, and cut only by the painter's clip.
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QColor& color) const;

private:
    CalendarHomeTypography::StyledText m_runs;
    double m_width = 0;
    double m_ascent = 0;
    double m_descent = 0;
};
