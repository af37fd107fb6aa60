#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// A soft shadow cast by a shape: the shape filled in the colour (whose alpha is the shadow's opacity), blurred
// with a Gaussian whose standard deviation is half the radius, moved by the offset. Drawn images are kept, so a
// shadow that repeats (a grid of cards) is blurred once.
namespace DropShadow {

void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset);

} // namespace DropShadow
