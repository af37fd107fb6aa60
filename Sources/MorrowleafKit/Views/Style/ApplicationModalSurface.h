#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The card behind a modal dialog's content: glass (or the plain tint) clipped to a rounded rectangle with a thin
// white border inside its edge and a deep soft shadow. Drawn only: it takes no input and is not an element.
struct ApplicationModalSurface {
    double cornerRadius = 0;
    QColor tint;
    double tintOpacity = 1;
    bool usesGlassMaterial = true;

    void paint(QPainter& painter, const QRectF& rect, bool reduceTransparency) const;
};
