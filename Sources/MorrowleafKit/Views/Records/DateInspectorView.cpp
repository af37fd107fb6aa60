#include "Views/Records/DateInspectorView.h"

#include "Views/Style/ApplicationGlassSurface.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemAccessibilitySettings.h"

#include <QPainter>

DateInspectorView::DateInspectorView(ApplicationRuntime& runtime, VisibleDateInspector inspector, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_inspector(std::move(inspector)) {}

void DateInspectorView::setInspector(VisibleDateInspector inspector) {
    m_inspector = std::move(inspector);
    update();
}

void DateInspectorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    ApplicationGlassSurface{CalendarHomeStyle::color("#FFFFFF"), 0.72, false}.paint(
        painter, shape, SystemAccessibilitySettings::reduceTransparency());
    painter.fillRect(QRectF(0, 0, 1, height()), CalendarHomeStyle::color("#FFFFFF", 0.75));
}
