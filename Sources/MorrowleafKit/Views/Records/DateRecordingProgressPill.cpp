/*
 * Draws one activity's progress as a pill in the rectangle it is given, with the painter's state
 * saved and restored around the work.
 */
#include "Views/Records/DateRecordingProgressPill.h"

#include "Presentation/Records/ActivityColor.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>
#include <QPainterPath>

void DateRecordingProgressPill::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    // The clip keeps a short bar from poking out of the track's round left end.
    painter.setClipPath(capsule);
    painter.fillPath(capsule, CalendarHomeStyle::color("#FFFFFF", 0.7));
    const QRectF filled(rect.left(), rect.top(), rect.width() * progress, rect.height());
    QPainterPath bar;
    bar.addRoundedRect(filled, rect.height() / 2, rect.height() / 2);
    painter.fillPath(bar, activityQColor(colorHex));
    painter.restore();
}
