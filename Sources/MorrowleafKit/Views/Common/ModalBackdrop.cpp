/*
 * Paints one flat colour over its whole rectangle and turns a Qt button click into an optional
 * callback.
 */
#include "Views/Common/ModalBackdrop.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

ModalBackdrop::ModalBackdrop(QColor color, std::string_view label, std::string_view identifier,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_color(color), m_action(std::move(action)) {
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QString::fromUtf8(identifier));
    setAccessibleName(QString::fromUtf8(label));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
}

void ModalBackdrop::setFade(double fade) {
    // ModalLayerView sets the fade on each layout pass, so an unchanged value returns without
    // asking for a repaint.
    if (m_fade != fade) {
        m_fade = fade;
        update();
    }
}

void ModalBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), CalendarHomeStyle::withOpacity(m_color, m_fade));
}
