#include "Views/Style/StyledText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

StyledText::StyledText(std::string_view text, double size, CalendarHomeTypography::Weight weight, double tracking)
    : m_runs(CalendarHomeTypography::text(text, size, weight)) {
    for (auto& run : m_runs) {
        if (tracking != 0) {
            run.font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        }
        const QFontMetricsF metrics(run.font);
        m_width += metrics.horizontalAdvance(run.text);
        m_ascent = std::max(m_ascent, metrics.ascent());
        m_descent = std::max(m_descent, metrics.descent());
    }
}

void StyledText::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QColor& color) const {
    double x = rect.left();
    if (alignment & Qt::AlignHCenter) {
        x = rect.center().x() - m_width / 2;
    } else if (alignment & Qt::AlignRight) {
        x = rect.right() - m_width;
    }
    double baseline = rect.center().y() + (m_ascent - m_descent) / 2;
    if (alignment & Qt::AlignTop) {
        baseline = rect.top() + m_ascent;
    } else if (alignment & Qt::AlignBottom) {
        baseline = rect.bottom() - m_descent;
    }
    painter.save();
    painter.setPen(color);
    for (const auto& run : m_runs) {
        painter.setFont(run.font);
        painter.drawText(QPointF(x, baseline), run.text);
        x += QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
    painter.restore();
}
