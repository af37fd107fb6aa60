/*
 * Draws through a cache of rendered pictures: the target position is split into a whole device
 * pixel and a fraction, the fraction goes into the key and the picture, and the whole part only
 * decides where the copy lands. Transforms or threads the cache cannot serve, and pictures too
 * large for it, get a direct paint instead.
 */
#include "Views/Pictures/KeptPicture.h"

#include <QCache>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <cmath>

void KeptPicture::draw(QPainter& painter, const QRectF& bounds, const QByteArray& look,
                       const std::function<void(QPainter&, const QRectF&)>& paint) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const bool wholeScale =
        device.type() <= QTransform::TxScale && scale == device.m22() && scale >= 1 && scale == std::floor(scale);
    // The cache below has no lock, so only the application's thread may reach it.
    if (!wholeScale || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        paint(painter, bounds);
        return;
    }
    const QPointF origin = device.map(bounds.topLeft());
    // Floor rather than truncation keeps the fraction within 0 to 1 left of the origin too: -0.25
    // gives pixel -1 and fraction 0.75.
    const QPoint whole(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())));
    const QPointF offset = origin - QPointF(whole);
    const auto sixtyFourths = [](double value) { return static_cast<qint32>(std::lround(value * 64)); };
    QByteArray key = look;
    for (const qint32 value : {sixtyFourths(bounds.width()), sixtyFourths(bounds.height()), sixtyFourths(offset.x()),
                               sixtyFourths(offset.y()), static_cast<qint32>(scale)}) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    static QCache<QByteArray, QImage> pictures(16 * 1024 * 1024);
    const QImage* picture = pictures.object(key);
    if (picture == nullptr) {
        const QSize pixels(static_cast<int>(std::ceil(bounds.width() * scale + offset.x())) + 1,
                           static_cast<int>(std::ceil(bounds.height() * scale + offset.y())) + 1);
        auto* drawn = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn->fill(Qt::transparent);
        {
            QPainter shapes(drawn);
            shapes.setRenderHints(painter.renderHints());
            shapes.translate(offset);
            shapes.scale(scale, scale);
            // The rectangle starts at zero here, so `paint` must draw from the one it is given,
            // and set its own pen and brush.
            paint(shapes, QRectF(QPointF(), bounds.size()));
        }
        drawn->setDevicePixelRatio(scale);
        const auto cost = static_cast<qsizetype>(drawn->sizeInBytes());
        // The cache takes ownership, and deletes the picture at once when it refuses it, so
        // `drawn` must not be used afterwards.
        if (!pictures.insert(key, drawn, cost)) {
            // Larger than the whole cache.
            paint(painter, bounds);
            return;
        }
        picture = pictures.object(key);
    }
    // Placed in the device's own pixels.
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(whole) / scale, *picture);
    painter.restore();
}
