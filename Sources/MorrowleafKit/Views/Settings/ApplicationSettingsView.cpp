#include "Views/Settings/ApplicationSettingsView.h"

#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

ApplicationSettingsView::ApplicationSettingsView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {}

void ApplicationSettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
}

ApplicationModalSurface ApplicationSettingsView::modalSurface() const {
    return ApplicationModalSurface{28, CalendarHomeStyle::color("#FFFFFF"), 0.9, true};
}
