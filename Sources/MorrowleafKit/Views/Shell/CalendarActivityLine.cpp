/*
 * Draws an activity bar as a faint track, a solid part and a highlight, going through a kept
 * picture so that equal bars need not be drawn anew.
 */
#include "Views/Shell/CalendarActivityLine.h"

#include "Views/Pictures/KeptPicture.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QByteArray>
#include <QPainter>

// A fraction of 0.25 on a track 80 wide gives a bar 20 wide from the left edge.
QRectF CalendarActivityLine::barRect(const QRectF& track) const {
    return QRectF(track.left(), track.top(), track.width() * line.lengthFraction, height);
}

void CalendarActivityLine::paintShapes(QPainter& painter, const QRectF& track) const {
    const QRectF full(track.left(), track.top(), track.width(), height);
    painter.fillPath(roundedRectanglePath(full, height / 2), CalendarHomeStyle::color(line.colorHex, 0.14));
    const QRectF bar = barRect(track);
    // A zero fraction leaves just the faint track.
    if (bar.width() <= 0) {
        return;
    }
    painter.fillPath(roundedRectanglePath(bar, height / 2), CalendarHomeStyle::color(line.colorHex));
    const double inset = height / 2;
    // The highlight spans the straight part between the round ends, so a bar no wider than its
    // height has none.
    if (bar.width() > 2 * inset) {
        const QRectF highlight(bar.left() + inset, bar.top(), bar.width() - 2 * inset, 1);
        painter.fillPath(roundedRectanglePath(highlight, 0.5), CalendarHomeStyle::color("#FFFFFF", 0.3));
    }
}

void CalendarActivityLine::paint(QPainter& painter, const QRectF& track) const {
    // A month shows the same few bars (a colour, a length, one size) in every cell.
    const QByteArray look = QByteArray::fromStdString(line.colorHex) + ' ' + QByteArray::number(line.lengthFraction);
    KeptPicture::draw(painter, QRectF(track.topLeft(), QSizeF(track.width(), height)), look,
                      [this](QPainter& shapes, const QRectF& place) { paintShapes(shapes, place); });
}
