#include "Views/Settings/ApplicationConfirmationDialog.h"

#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

ApplicationConfirmationDialog::ApplicationConfirmationDialog(Content content, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)) {}

void ApplicationConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
}

ApplicationModalSurface ApplicationConfirmationDialog::modalSurface() const {
    return ApplicationModalSurface{24, CalendarHomeStyle::color("#FFFFFF"), 0.9, true};
}
