/*
 * Draws one line of styled text and keeps its accessible name in step. setText stores the plain
 * text, which feeds the name, beside the StyledText made from it, which feeds the size and the
 * drawing. Only a new text changes the size hint, so the other setters repaint or rename without
 * asking for a new layout.
 */
#include "Views/Widgets/StyledTextLabel.h"

#include <QPainter>
#include <cmath>

StyledTextLabel::StyledTextLabel(QWidget* parent) : StyledTextLabel(Qt::black, parent) {}

StyledTextLabel::StyledTextLabel(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyledTextLabel::setText(const std::string& text, double size, CalendarHomeTypography::Weight weight,
                              double tracking) {
    m_text = text;
    m_styled = StyledText(text, size, weight, tracking);
    updateAccessibleName();
    updateGeometry();
    update();
}

void StyledTextLabel::setColor(const QColor& color) {
    if (m_color != color) {
        m_color = color;
        update();
    }
}

void StyledTextLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void StyledTextLabel::setDrawsItself(bool drawsItself) {
    m_drawsItself = drawsItself;
    update();
}

void StyledTextLabel::setAccessibleLabel(const QString& label) {
    m_accessibleLabel = label;
    updateAccessibleName();
}

void StyledTextLabel::updateAccessibleName() {
    setAccessibleNameIfChanged(this, m_accessibleLabel.isEmpty() ? QString::fromStdString(m_text) : m_accessibleLabel);
}

QSize StyledTextLabel::sizeHint() const {
    // Rounded up so that whole pixels do not clip the text: 41.2 by 16.5 becomes 42 by 17.
    return QSize(static_cast<int>(std::ceil(m_styled.width())), static_cast<int>(std::ceil(m_styled.height())));
}

void StyledTextLabel::paintEvent(QPaintEvent*) {
    // Only the drawing is left out; the label keeps its size and its accessible name.
    if (!m_drawsItself) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_styled.draw(painter, QRectF(rect()), m_alignment, m_color);
}
