#include "Views/Widgets/AccessibleWidget.h"

#include <QPainter>

AccessibleWidget::AccessibleWidget(QAccessible::Role role, QWidget* parent) : QWidget(parent), m_role(role) {}

void AccessibleWidget::setSelectedTrait(bool selected) {
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    announceAccessibleStateChange(this, changed);
}

void AccessibleWidget::setPaint(Paint paint) {
    m_paint = std::move(paint);
    update();
}

void AccessibleWidget::setPaintedParts(std::function<std::vector<AccessibilityPaintedContent>()> parts) {
    m_parts = std::move(parts);
}

std::vector<AccessibilityPaintedContent> AccessibleWidget::accessiblePaintedParts() const {
    return m_parts ? m_parts() : std::vector<AccessibilityPaintedContent>{};
}

void AccessibleWidget::paintEvent(QPaintEvent*) {
    if (!m_paint) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_paint(painter, QRectF(rect()));
}

void AccessibleWidget::setAccessibleValue(const QString& value) {
    if (m_value == value) {
        return;
    }
    const QString description = readerDescription(this);
    m_value = value;
    announceValueChange(this, value, description);
}
