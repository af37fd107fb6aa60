#include "Views/Pictures/DropShadow.h"

#include "Views/Pictures/GaussianBlur.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The shape relative to its bounds, to a hundredth of a point, with what else decides the picture; built on every
// paint of every card, so raw bytes rather than text.
QByteArray cacheKey(const QPainterPath& shape, QRectF bounds, const QColor& color, double radius, double scale) {
    // The image is drawn in the opaque colour; its alpha is applied as opacity when drawing.
    const auto hundredths = [](double value) { return static_cast<qint32>(std::lround(value * 100)); };
    QByteArray key;
    key.reserve(16 + shape.elementCount() * 8);
    const auto append = [&key](qint32 value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    append(static_cast<qint32>(color.rgb()));
    append(hundredths(radius));
    append(hundredths(scale));
    for (int index = 0; index < shape.elementCount(); ++index) {
        const QPainterPath::Element element = shape.elementAt(index);
        append(hundredths(element.x - bounds.left()));
        append(hundredths(element.y - bounds.top()) * 4 + static_cast<qint32>(element.type));
    }
    return key;
}

} // namespace

void DropShadow::paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                       QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty()) {
        return;
    }
    const double scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect();
    const double sigma = radius / 2;
    const double margin = std::ceil(3 * sigma) + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);

    static QCache<QByteArray, QImage> cache(64 * 1024 * 1024);
    const QByteArray key = cacheKey(shape, bounds, color, radius, scale);
    QImage shadow;
    if (const QImage* cached = cache.object(key)) {
        shadow = *cached;
    } else {
        const QSize pixels(static_cast<int>(std::ceil(area.width() * scale)),
                           static_cast<int>(std::ceil(area.height() * scale)));
        QImage alpha(pixels, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter mask(&alpha);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.scale(scale, scale);
            mask.translate(-area.topLeft());
            mask.fillPath(shape, Qt::black);
        }
        GaussianBlur::apply(alpha, sigma * scale);
        shadow = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        QColor opaque = color;
        opaque.setAlpha(255);
        shadow.fill(opaque);
        {
            QPainter colour(&shadow);
            colour.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            colour.drawImage(0, 0, alpha);
        }
        shadow.setDevicePixelRatio(scale);
        // An image too large for the cache is dropped by it at once; this copy is what gets drawn.
        cache.insert(key, new QImage(shadow), static_cast<qsizetype>(shadow.sizeInBytes()));
    }
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawImage(area.topLeft() + offset, shadow);
    painter.restore();
}
