#include "Views/Style/StyledText.h"

#include "Platform/BoundedMemo.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <mutex>

namespace {

// Wide enough that a line of styled text never wraps.
constexpr double unboundedWidth = 1e6;

} // namespace

StyledText::ShapeCache& StyledText::shapeCache() {
    // Shaped glyphs hold on to the application's font engines: they go when the application does, before its fonts.
    static ShapeCache* const cache = [] {
        qAddPostRoutine([] {
            std::lock_guard lock(shapeCache().mutex);
            shapeCache().shapes.clear();
        });
        return new ShapeCache;
    }();
    return *cache;
}

StyledText::Shaped StyledText::shape(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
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
    return shaped;
}

StyledText::StyledText(std::string_view text, double size, CalendarHomeTypography::Weight weight, double tracking)
    : m_runs(CalendarHomeTypography::text(text, size, weight)) {
    QString key;
    for (auto& run : m_runs) {
        if (tracking != 0) {
            run.font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        }
        key += run.text + QChar(0x1F) + run.font.key() + QChar(0x1E);
    }
    // Views make the same texts over and over (a row per activity each time a panel opens): each is shaped once.
    ShapeCache& cache = shapeCache();
    {
        std::lock_guard lock(cache.mutex);
        m_shaped = cache.shapes.value(key, [&] {
            std::vector<Shaped> shaped;
            for (const auto& run : m_runs) {
                shaped.push_back(shape(run.text, run.font));
            }
            return shaped;
        });
    }
    for (std::size_t index = 0; index < m_runs.size(); ++index) {
        const QFontMetricsF metrics(m_runs[index].font);
        m_width += m_shaped[index].advance;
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
    for (const Shaped& shaped : m_shaped) {
        for (const QGlyphRun& glyphs : shaped.glyphs) {
            painter.drawGlyphRun(QPointF(x, baseline - shaped.ascent), glyphs);
        }
        x += shaped.advance;
    }
    painter.restore();
}
