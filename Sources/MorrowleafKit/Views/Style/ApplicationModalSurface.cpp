/*
 * Paints a dialog's card and, in a separate call, its shadow. Both build their outline from the
 * same rectangle and cornerRadius, so the two match when given the same frame.
 */
#include "Views/Style/ApplicationModalSurface.h"

#include "Views/Pictures/DropShadow.h"
#include "Views/Style/ApplicationGlassSurface.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

void ApplicationModalSurface::paint(QPainter& painter, const QRectF& rect, bool reduceTransparency) const {
    const QPainterPath shape = roundedRectanglePath(rect, cornerRadius);
    if (usesGlassMaterial) {
        ApplicationGlassSurface{tint, tintOpacity, true}.paint(painter, shape, reduceTransparency);
    } else {
        // withOpacity multiplies, so a factor of 1 leaves the tint at its own alpha.
        painter.fillPath(shape, CalendarHomeStyle::withOpacity(tint, reduceTransparency ? 1 : tintOpacity));
    }
    // Drawn last, or the fill would cover it.
    strokeInside(painter, rect, cornerRadius, 1, CalendarHomeStyle::color("#FFFFFF", 0.8));
}

void ApplicationModalSurface::paintShadow(QPainter& painter, const QRectF& rect) const {
    // The shadow is shifted 14 down and extends past `rect`, so the painter must not be clipped to
    // the card.
    DropShadow::paint(painter, roundedRectanglePath(rect, cornerRadius), CalendarHomeStyle::color("#35304B", 0.2), 32,
                      QPointF(0, 14));
}
