#include "Views/Sharing/ShareMonthImagePreviewView.h"

#include "Runtime/ApplicationRuntime.h"
#include "Views/AccessibilityIdentifiers.h"
#include "Views/Shell/RuntimeAction.h"
#include "Views/Style/ApplicationModalCloseButton.h"
#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

ShareMonthImagePreviewView::ShareMonthImagePreviewView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    m_close = new ApplicationModalCloseButton(
        QString::fromUtf8(AccessibilityLabels::closeImagePreview), ModalCloseButtonStyle::Variant::share,
        [this] { RuntimeAction::perform([this] { m_runtime.dismissShareImagePreview(); }); }, this);
}

void ShareMonthImagePreviewView::resizeEvent(QResizeEvent*) {
    m_close->move(width() - 20 - m_close->width(), 20);
}

void ShareMonthImagePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
}

ApplicationModalSurface ShareMonthImagePreviewView::modalSurface() const {
    return ApplicationModalSurface{30, CalendarHomeStyle::color("#FFFFFF"), 0.9, true};
}
