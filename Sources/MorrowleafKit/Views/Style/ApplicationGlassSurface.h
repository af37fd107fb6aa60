#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

// The glass behind panels and modal surfaces: a light material with the tint laid over it at its opacity; with
// reduce transparency on, the tint alone, opaque.
//
// The platform's material blurs what lies behind the window or the panel; here it is its light colour, as opaque
// as the material looks, without the blur.
struct ApplicationGlassSurface {
    QColor tint;
    double tintOpacity = 1;
    bool blendsWithinWindow = true;

    void paint(QPainter& painter, const QPainterPath& shape, bool reduceTransparency) const;
};

// The material alone.
struct CalendarGlassMaterial {
    bool blendsWithinWindow = true;

    static QColor color();
    void paint(QPainter& painter, const QPainterPath& shape) const;
};
