#pragma once

#include <QRectF>

class QPainter;

// The page background: the base colour with a lavender glow at the top left and a mint glow at the top right, each
// sized by the area's diagonal. The pages paint it behind their content.
namespace CalendarHomeBackground {

void paint(QPainter& painter, const QRectF& area);

} // namespace CalendarHomeBackground
