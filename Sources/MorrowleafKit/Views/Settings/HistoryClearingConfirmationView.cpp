#include "Views/Settings/HistoryClearingConfirmationView.h"

#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

HistoryClearingConfirmationView::HistoryClearingConfirmationView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {}

void HistoryClearingConfirmationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
}

ApplicationModalSurface HistoryClearingConfirmationView::modalSurface() const {
    return ApplicationModalSurface{24, CalendarHomeStyle::color("#FFFFFF"), 0.9, true};
}
