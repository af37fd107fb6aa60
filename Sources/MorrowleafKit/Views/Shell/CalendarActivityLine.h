#pragma once

#include "Core/ActivityRecord.h"

#include <QRectF>

class QPainter;

// One activity bar of a day: a faint track across the whole width offered and, over it, a solid bar as long as the
// line's share of that width, with a thin highlight along its top edge.
struct CalendarActivityLine {
    VisibleActivityLine line;
    double height = 0;

    // The bar within the track's rectangle: the line's fraction of its width, `height` high.
    QRectF barRect(const QRectF& track) const;
    // Through a picture kept for every line of the same look, size and place within a pixel.
    void paint(QPainter& painter, const QRectF& track) const;
    // The shapes themselves.
    void paintShapes(QPainter& painter, const QRectF& track) const;
};
