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

    // The card itself, without its shadow.
    void paint(QPainter& painter, const QRectF& rect, bool reduceTransparency) const;
    // The shadow reaches well beyond the card, so whoever draws around the dialog draws it (ModalLayerView).
    void paintShadow(QPainter& painter, const QRectF& rect) const;
};

// A dialog that stands on a modal surface as large as itself: its layer draws the surface's shadow around it.
class ModalSurfaceView {
public:
    virtual ~ModalSurfaceView() = default;
    virtual ApplicationModalSurface modalSurface() const = 0;
    // The shadow around the dialog's frame; the surface's own unless the dialog casts another.
    virtual void paintSurfaceShadow(QPainter& painter, const QRectF& frame) const {
        modalSurface().paintShadow(painter, frame);
    }
};
