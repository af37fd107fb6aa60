#include "Views/Widgets/FontTextLabel.h"

#include "Views/Style/SystemFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <cmath>

namespace {

double screenDotsPerInch() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->logicalDotsPerInchY();
    }
    return 96;
}

// Lays the text out in lines of `width`, each placed `spacing` below the one before; the height they take.
double layOut(QTextLayout& layout, double width, double spacing) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (!first) {
            y += spacing;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

} // namespace

QFont FontTextLabel::styledFont(double size, CalendarHomeTypography::Weight weight, double tracking) {
    QFont font =
        CalendarHomeTypography::font(CalendarHomeTypography::Family::manrope, weight, size, screenDotsPerInch());
    if (tracking != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    }
    return font;
}

FontTextLabel::FontTextLabel(QWidget* parent) : QWidget(parent), m_font(QApplication::font()), m_shownFont(m_font) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FontTextLabel::setText(const QString& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    m_shownFont = fontFor(m_font, m_text);
    setAccessibleNameIfChanged(this, m_accessibleLabel.isEmpty() ? m_text : m_accessibleLabel);
    updateGeometry();
    update();
}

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

void FontTextLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void FontTextLabel::setWrapping(bool wraps, double lineSpacing) {
    m_wraps = wraps;
    m_lineSpacing = lineSpacing;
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
    QTextLayout layout(m_text, m_shownFont);
    return static_cast<int>(std::ceil(std::max(lineHeight(), layOut(layout, width, m_lineSpacing))));
}

QSize FontTextLabel::sizeHint() const {
    const QFontMetricsF metrics(m_shownFont);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
                 static_cast<int>(std::ceil(lineHeight())));
}

QSize FontTextLabel::minimumSizeHint() const {
    return QSize(0, static_cast<int>(std::ceil(lineHeight())));
}

void FontTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    painter.setFont(m_shownFont);
    if (m_wraps) {
        QTextLayout layout(m_text, m_shownFont);
        const double height = layOut(layout, width(), m_lineSpacing);
        double top = 0;
        if (m_alignment & Qt::AlignVCenter) {
            top = (this->height() - height) / 2;
        } else if (m_alignment & Qt::AlignBottom) {
            top = this->height() - height;
        }
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            double left = 0;
            if (m_alignment & Qt::AlignHCenter) {
                left = (width() - line.naturalTextWidth()) / 2;
            } else if (m_alignment & Qt::AlignRight) {
                left = width() - line.naturalTextWidth();
            }
            line.draw(&painter, QPointF(left, top));
        }
        return;
    }
    const QFontMetricsF metrics(m_shownFont);
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), static_cast<int>(m_alignment) | Qt::TextSingleLine, shown);
}
