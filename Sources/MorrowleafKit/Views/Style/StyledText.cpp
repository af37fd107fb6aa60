#include "Views/Style/StyledText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {

// Wide enough that a line of styled text never wraps.
constexpr double unboundedWidth = 1e6;

} // namespace

StyledText::StyledText(std::string_view text, double size, CalendarHomeTypography::Weight weight, double tracking)
    : m_runs(CalendarHomeTypography::text(text, size, weight)) {
    for (auto& run : m_runs) {
        if (tracking != 0) {
            run.font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        }
        QTextLayout layout(run.text, run.font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(unboundedWidth);
        }
        layout.endLayout();
        Shaped shaped;
        if (line.isValid()) {
            shaped.glyphs = line.glyphRuns();
            shaped.advance = line.horizontalAdvance();
            shaped.ascent = line.ascent();
        }
        const QFontMetricsF metrics(run.font);
        m_width += shaped.advance;
        m_ascent = std::max(m_ascent, metrics.ascent());
        m_descent = std::max(m_descent, metrics.descent());
        m_shaped.push_back(std::move(shaped));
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
    for (const Shaped& shaped : m_shaped) {
        for (const QGlyphRun& glyphs : shaped.glyphs) {
            painter.drawGlyphRun(QPointF(x, baseline - shaped.ascent), glyphs);
        }
        x += shaped.advance;
    }
    painter.restore();
}
