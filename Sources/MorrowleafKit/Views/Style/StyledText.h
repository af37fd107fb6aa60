#pragma once

#include "Platform/BoundedMemo.h"
#include "Presentation/Shell/CalendarHomeTypography.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>
#include <mutex>
#include <string_view>
#include <vector>

class QPainter;

// Text in the application's faces on one line (CalendarHomeTypography::text), with letter tracking: the unit views
// measure and draw styled text with. It is shaped once, when made; drawing only places the glyphs.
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
    struct Shaped {
        QList<QGlyphRun> glyphs;
        double advance = 0;
        double ascent = 0;
    };
    struct ShapeCache {
        std::mutex mutex;
        BoundedMemo<QString, std::vector<Shaped>> shapes{2048};
    };
    static ShapeCache& shapeCache();
    static Shaped shape(const QString& text, const QFont& font);

    CalendarHomeTypography::StyledText m_runs;
    std::vector<Shaped> m_shaped;
    double m_width = 0;
    double m_ascent = 0;
    double m_descent = 0;
};
