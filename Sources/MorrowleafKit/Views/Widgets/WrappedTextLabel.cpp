/*
 * Wraps text into lines and measures or paints them with the same code. Without a painter, layout
 * only returns the height, which heightForWidth and sizeHint use; paintEvent passes a painter and
 * the widget's height as the limit, so lines break alike in both. m_font is the font asked for and
 * m_shownFont the one fontFor picks for the current text, so a change of either text or font works
 * it out again.
 */
#include "Views/Widgets/WrappedTextLabel.h"

#include "Views/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <vector>

WrappedTextLabel::WrappedTextLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A parent's layout asks for heightForWidth only if the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont WrappedTextLabel::styledFont(double size, CalendarHomeTypography::Weight weight) {
    // The letter only serves to get a first run, whose font is taken.
    return CalendarHomeTypography::text("A", size, weight).front().font;
}

void WrappedTextLabel::setText(const QString& text) {
    m_text = text;
    m_shownFont = fontFor(m_font, m_text);
    setAccessibleName(m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
    updateGeometry();
    update();
}

// QWidget::setFont is not virtual, so a call through a QWidget pointer does not reach this one and
// leaves m_font as it was.
void WrappedTextLabel::setFont(const QFont& font) {
    m_font = font;
    m_shownFont = fontFor(m_font, m_text);
    updateGeometry();
    update();
}

void WrappedTextLabel::setColor(const QColor& color) {
    m_color = color;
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
                                Qt::Alignment alignment, QPainter* painter, QPointF origin, const QColor& color,
                                double maximumHeight) {
    QTextLayout layout(text, font);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    std::vector<QTextLine> lines;
    bool isCut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // A width of zero or less is laid out as 1.
        line.setLineWidth(std::max(1.0, width));
        const double top = lines.empty() ? 0 : y + lineSpacing;
        // The first line always shows.
        if (!lines.empty() && top + line.height() > maximumHeight) {
            // In that example a maximum of 60 keeps two lines, as the third would end at 68. The
            // line just created is left out of the list and so is not drawn.
            isCut = true;
            break;
        }
        line.setPosition(QPointF(0, top));
        y = top + line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    if (painter != nullptr) {
        painter->save();
        painter->setPen(color);
        painter->setFont(font);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const QTextLine& line = lines[index];
            if (!isCut || index + 1 < lines.size()) {
                line.draw(painter, origin);
                continue;
            }
            // The last line that fits takes the rest of the text, cut with an ellipsis.
            QString rest = text.mid(line.textStart());
            // The rest is drawn as a single line, so its line breaks become spaces.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString shown = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, std::max(1.0, width));
            // drawText places the baseline at the point given, so the ascent is added: a line at
            // 24 with an ascent of 15 is drawn at 39.
            painter->drawText(QPointF(origin.x(), origin.y() + line.y() + line.ascent()), shown);
        }
        painter->restore();
    }
    return lines.empty() ? QFontMetricsF(font).height() : y;
}

int WrappedTextLabel::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layout(m_text, m_shownFont, width, m_lineSpacing, m_alignment)));
}

QSize WrappedTextLabel::sizeHint() const {
    // The preferred width is that of the whole text unwrapped, rounded up so that 60.3 asks for
    // 61. The height is then measured for that width, or for 1 when the text is empty.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(m_shownFont).horizontalAdvance(m_text)));
    return QSize(width, heightForWidth(std::max(width, 1)));
}

void WrappedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    // A label given less height than its lines need ends in an ellipsis instead of a line sliced
    // through, except that the first line is drawn however low the label is.
    layout(m_text, m_shownFont, width(), m_lineSpacing, m_alignment, &painter, QPointF(0, 0), m_color, height());
}
