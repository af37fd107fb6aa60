/*
 * Fills a shape with a translucent light material and a tint over it, or with the opaque tint
 * alone when transparency is to be reduced.
 */
#include "Views/Style/ApplicationGlassSurface.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

QColor CalendarGlassMaterial::color() {
    // The light under-window material as it shows over the page background.
    return CalendarHomeStyle::color("#F4F3F6", 0.86);
}

void CalendarGlassMaterial::paint(QPainter& painter, const QPainterPath& shape) const {
    painter.fillPath(shape, color());
}

void ApplicationGlassSurface::paint(QPainter& painter, const QPainterPath& shape, bool reduceTransparency) const {
    if (reduceTransparency) {
        QColor opaque = tint;
        // Replaces the tint's own alpha and leaves tintOpacity unused, so nothing behind the shape
        // shows through.
        opaque.setAlphaF(1);
        painter.fillPath(shape, opaque);
        return;
    }
    CalendarGlassMaterial{blendsWithinWindow}.paint(painter, shape);
    // The material has to be down first, as the tint is blended over it. A tint with alpha 1 and
    // tintOpacity 0.5 lets half of the material through.
    painter.fillPath(shape, CalendarHomeStyle::withOpacity(tint, tintOpacity));
}
