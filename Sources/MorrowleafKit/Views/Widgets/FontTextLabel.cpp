/*
 * Sets a text in one font, either on a single elided line or wrapped within a height limit, both
 * as a widget and as static drawing helpers. The widget's setters store state and ask for a
 * repaint, and for a new size where text, font or wrapping can change it. Size queries run
 * layout() without a painter and a wrapped paintEvent runs it with one, so measured and drawn
 * lines follow the same breaking rules. Both use m_shownFont, which is worked out again whenever
 * m_text or m_font changes.
 */
#include "Views/Widgets/FontTextLabel.h"

#include "Views/Style/SystemFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double screenDotsPerInch() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->logicalDotsPerInchY();
    }
    return 96;
}

// Lines take their base direction from their own text, as a paragraph does; the alignment stays as given.
QTextOption ownDirection(Qt::Alignment alignment) {
    QTextOption option(alignment);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    return option;
}

// Lines in the text's own direction, aligned as given, wrapped at words (and within one too long for a line when
// `breaksWithinWords`).
QTextOption wrappedOption(Qt::Alignment alignment, bool breaksWithinWords) {
    QTextOption option = ownDirection(alignment);
    option.setWrapMode(breaksWithinWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    return option;
}

// Text aligned to the left runs from its start: a right-to-left paragraph that takes more than one line is aligned to
// the right, where its lines start, while one on a single line keeps its place.
Qt::Alignment alignmentFor(const QString& text, const QFont& font, double width, Qt::Alignment alignment,
                           bool breaksWithinWords) {
    if ((alignment & Qt::AlignHorizontal_Mask) != Qt::AlignLeft || !text.isRightToLeft()) {
        return alignment;
    }
    QTextLayout layout(text, font);
    layout.setTextOption(wrappedOption(alignment, breaksWithinWords));
    layout.beginLayout();
    int lines = 0;
    // Two lines settle the question, so counting stops there however long the text is.
    for (QTextLine line = layout.createLine(); line.isValid() && lines < 2; line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        ++lines;
    }
    layout.endLayout();
    return lines > 1 ? (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight : alignment;
}

} // namespace

QFont FontTextLabel::styledFont(double size, CalendarHomeTypography::Weight weight, double tracking) {
    QFont font =
        CalendarHomeTypography::font(CalendarHomeTypography::Family::manrope, weight, size, screenDotsPerInch());
    // Absolute spacing adds the same distance at every font size; zero leaves the font's own
    // spacing untouched.
    if (tracking != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    }
    return font;
}

double FontTextLabel::layout(const QString& text, const QFont& font, double width, double lineSpacing,
                             Qt::Alignment alignment, QPainter* painter, QPointF origin, const QColor& color,
                             double maximumHeight, bool breaksWithinWords) {
    // Alignment shifts lines sideways and does not change their height, so a measuring call spares
    // itself the extra layout in alignmentFor.
    if (painter != nullptr) {
        alignment = alignmentFor(text, font, width, alignment, breaksWithinWords);
    }
    QTextLayout layout(text, font);
    layout.setTextOption(wrappedOption(alignment, breaksWithinWords));
    layout.beginLayout();
    double y = 0;
    std::vector<QTextLine> lines;
    bool isCut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max(1.0, width));
        const double top = lines.empty() ? 0 : y + lineSpacing;
        // The first line always shows.
        if (!lines.empty() && top + line.height() > maximumHeight) {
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
            // The last line that fits takes the rest of the text, cut at its logical end with an ellipsis.
            QString rest = text.mid(line.textStart());
            // Line breaks become spaces so that whatever follows them can run on in this one line.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            QTextLayout last(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, std::max(1.0, width)), font);
            QTextOption lastOption = ownDirection(alignment);
            lastOption.setWrapMode(QTextOption::NoWrap);
            last.setTextOption(lastOption);
            last.beginLayout();
            QTextLine shown = last.createLine();
            if (shown.isValid()) {
                shown.setLineWidth(std::max(1.0, width));
                shown.setPosition(QPointF(0, line.y()));
            }
            last.endLayout();
            last.draw(painter, origin);
        }
        painter->restore();
    }
    return lines.empty() ? QFontMetricsF(font).height() : y;
}

void FontTextLabel::drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                             const QFont& font, const QColor& color) {
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Drawn text otherwise takes the widget's direction, left to right.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

FontTextLabel::FontTextLabel(QWidget* parent) : FontTextLabel(QApplication::font(), Qt::black, parent) {}

FontTextLabel::FontTextLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_font(font), m_shownFont(font), m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FontTextLabel::setText(const QString& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    // Starts from m_font rather than the last shown font, so a face picked for one text's script
    // does not stick to the next text.
    m_shownFont = fontFor(m_font, m_text);
    setAccessibleNameIfChanged(this, m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
    updateGeometry();
    update();
}

// QWidget::setFont is not virtual, so a call through a QWidget pointer does not reach m_font or
// change what is drawn.
void FontTextLabel::setFont(const QFont& font) {
    m_font = font;
    m_shownFont = fontFor(m_font, m_text);
    updateGeometry();
    update();
}

void FontTextLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

// Needs no updateGeometry(): the size hints come out the same for any alignment.
void FontTextLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void FontTextLabel::setWrapping(bool wraps, double lineSpacing) {
    m_wraps = wraps;
    m_lineSpacing = lineSpacing;
    // Wrapped, the hinted height is a minimum and the layout asks heightForWidth(). Unwrapped, a
    // default QSizePolicy is fixed both ways. Either way a policy set earlier is replaced.
    QSizePolicy policy = wraps ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum) : QSizePolicy();
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Labels start with this off, while layout() defaults to breaking, so each call from the label
// passes its own setting.
void FontTextLabel::setBreaksWithinWords(bool breaks) {
    m_breaksWithinWords = breaks;
    updateGeometry();
    update();
}

void FontTextLabel::setAccessibleLabel(const QString& label) {
    m_accessibleLabel = label;
    setAccessibleNameIfChanged(this, m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
}

double FontTextLabel::lineHeight() const {
    return QFontMetricsF(m_shownFont).height();
}

int FontTextLabel::heightForWidth(int width) const {
    if (!m_wraps) {
        return static_cast<int>(std::ceil(lineHeight()));
    }
    const double height = layout(m_text, m_shownFont, width, m_lineSpacing, m_alignment, nullptr, {}, m_color,
                                 std::numeric_limits<double>::infinity(), m_breaksWithinWords);
    // Rounded up because paintEvent passes the widget's height as the limit: lines needing 40.3
    // get 41, while at 40 the last would overstep the limit and be cut. An empty text still takes
    // one line.
    return static_cast<int>(std::ceil(std::max(lineHeight(), height)));
}

QSize FontTextLabel::sizeHint() const {
    const int width = static_cast<int>(std::ceil(QFontMetricsF(m_shownFont).horizontalAdvance(m_text)));
    return QSize(width, m_wraps ? heightForWidth(std::max(width, 1)) : static_cast<int>(std::ceil(lineHeight())));
}

QSize FontTextLabel::minimumSizeHint() const {
    // No minimum width, so a layout may squeeze the label and leave the text to be elided.
    return QSize(0, static_cast<int>(std::ceil(lineHeight())));
}

void FontTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_wraps) {
        double top = 0;
        if (m_alignment & (Qt::AlignVCenter | Qt::AlignBottom)) {
            // Measured under the same limit as the drawing below, so a cut text is placed by the
            // lines it really shows. With 40 shown in a height of 60, centred text starts at 10
            // and bottom-aligned text at 20.
            const double shown = layout(m_text, m_shownFont, width(), m_lineSpacing, m_alignment, nullptr, {}, m_color,
                                        height(), m_breaksWithinWords);
            top = m_alignment & Qt::AlignVCenter ? (height() - shown) / 2 : height() - shown;
        }
        layout(m_text, m_shownFont, width(), m_lineSpacing, m_alignment, &painter, QPointF(0, top), m_color, height(),
               m_breaksWithinWords);
        return;
    }
    drawLine(painter, QRectF(rect()), m_alignment, m_text, m_shownFont, m_color);
}
