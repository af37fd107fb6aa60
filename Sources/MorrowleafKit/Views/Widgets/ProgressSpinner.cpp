/*
 * Draws a ring of spokes and moves its strongest one a step clockwise every 80 ms, a full turn of
 * eight in 640 ms. The timer runs only between the show and hide events.
 */
#include "Views/Widgets/ProgressSpinner.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>
#include <cmath>
#include <numbers>

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
    m_timer.setInterval(80);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent*) {
    m_timer.start();
}

void ProgressSpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    for (int spoke = 0; spoke < spokes; ++spoke) {
        const double angle = 2 * std::numbers::pi * spoke / spokes;
        // Steps since the spoke was the leading one; adding spokes keeps it from going negative.
        // At m_step 1, spoke 1 has age 0, spoke 0 age 1 and spoke 2 age 7.
        const int age = (m_step - spoke + spokes) % spokes;
        painter.setPen(
            QPen(CalendarHomeStyle::color("#89848E", 1.0 - 0.8 * age / spokes), 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * 4.5, centre + direction * 8);
    }
}
