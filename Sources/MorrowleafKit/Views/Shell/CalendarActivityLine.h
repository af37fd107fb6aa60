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
    void paint(QPainter& painter, const QRectF& track) const;
};
