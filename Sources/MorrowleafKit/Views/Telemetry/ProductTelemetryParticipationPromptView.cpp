#include "Views/Telemetry/ProductTelemetryParticipationPromptView.h"

#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

ProductTelemetryParticipationPromptView::ProductTelemetryParticipationPromptView(ApplicationRuntime& runtime,
                                                                                 QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {}

void ProductTelemetryParticipationPromptView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
}

ApplicationModalSurface ProductTelemetryParticipationPromptView::modalSurface() const {
    return ApplicationModalSurface{28, CalendarHomeStyle::color("#FFFFFF"), 0.9, true};
}
