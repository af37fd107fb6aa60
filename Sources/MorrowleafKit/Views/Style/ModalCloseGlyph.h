#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The close mark of modal dialogs: one stroke from the top-left corner to the bottom-right and one from the
// top-right to the bottom-left, with round caps.
struct ModalCloseGlyph {
    static void draw(QPainter& painter, const QRectF& rect, const QColor& color, double lineWidth = 1.5);
};
