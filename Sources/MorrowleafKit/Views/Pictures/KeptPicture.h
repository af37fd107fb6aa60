#pragma once

#include <QByteArray>
#include <QRectF>
#include <functional>

class QPainter;

// Shapes that repeat (a bar in every day of a month, a card in every place of the grid), drawn once into a picture
// at their fraction of a device pixel and then copied. A copy's pixels come out as the shapes' own would, and
// copying takes neither the rasterizer nor the fill threads Qt hands large antialiased fills to.
namespace KeptPicture {

// What `paint` draws within `bounds` (the painter's coordinates), through the picture kept under `look` (everything
// but size and place that decides the pixels) with the size of `bounds` and its place within a device pixel.
// `paint` is given the rectangle to fill. Off the main thread, or through any transform but a whole scale, it draws
// in place.
void draw(QPainter& painter, const QRectF& bounds, const QByteArray& look,
          const std::function<void(QPainter&, const QRectF&)>& paint);

} // namespace KeptPicture
