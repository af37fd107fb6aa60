/*
 * Measures and paints wrapped text through one static routine, layout(), so that the height a
 * parent layout is told matches the lines drawn. The setters store a value and then ask for a new
 * size, a repaint or both, depending on what the value affects.
 */
#include "Views/Style/WrappedTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

WrappedTextLabel::WrappedTextLabel(QWidget* parent) : QWidget(parent) {
    // Clicks and hovers pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont WrappedTextLabel::styledFont(double size, CalendarHomeTypography::Weight weight) {
    return CalendarHomeTypography::text("A", size, weight).front().font;
}

void WrappedTextLabel::setText(const QString& text) {
    m_text = text;
    setAccessibleName(m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
    // The new text may need another height, and it needs a repaint even when the size stays the
    // same.
    updateGeometry();
    update();
}

void WrappedTextLabel::setFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void WrappedTextLabel::setColor(const QColor& color) {
    m_color = color;
    // Colour has no effect on the size, so a repaint is enough.
    update();
}

void WrappedTextLabel::setLineSpacing(double spacing) {
    m_lineSpacing = spacing;
    updateGeometry();
    update();
}

void WrappedTextLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void WrappedTextLabel::setAccessibleLabel(const QString& label) {
    m_accessibleLabel = label;
    setAccessibleName(m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
}

double WrappedTextLabel::layout(const QString& text, const QFont& font, double width, double lineSpacing,
                                Qt::Alignment alignment, QPainter* painter, QPointF origin, const QColor& color) {
    QTextLayout layout(text, font);
    QTextOption option(alignment);
    // A single word wider than the label breaks inside the word instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // A width of zero or less counts as 1.
        line.setLineWidth(std::max(1.0, width));
        // Spacing goes between lines only: three lines of 20 with a spacing of 4 start at 0, 24
        // and 48 and give a height of 68.
        if (lines > 0) {
            y += lineSpacing;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    if (painter != nullptr) {
        painter->save();
        painter->setPen(color);
        layout.draw(painter, origin);
        painter->restore();
    }
    return lines == 0 ? QFontMetricsF(font).height() : y;
}

int WrappedTextLabel::heightForWidth(int width) const {
    // Rounded up, so 67.2 becomes 68 and the last line keeps its full height.
    return static_cast<int>(std::ceil(layout(m_text, m_font, width, m_lineSpacing, m_alignment)));
}

QSize WrappedTextLabel::sizeHint() const {
    const int width = static_cast<int>(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)));
    return QSize(width, heightForWidth(std::max(width, 1)));
}

void WrappedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    // These arguments must match those in heightForWidth(), or the lines would break elsewhere
    // than measured.
    layout(m_text, m_font, width(), m_lineSpacing, m_alignment, &painter, QPointF(0, 0), m_color);
}
