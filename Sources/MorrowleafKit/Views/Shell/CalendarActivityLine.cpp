#include "Views/Shell/CalendarActivityLine.h"

#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QByteArray>
#include <QCache>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>

QRectF CalendarActivityLine::barRect(const QRectF& track) const {
    return QRectF(track.left(), track.top(), track.width() * line.lengthFraction, height);
}

void CalendarActivityLine::paintShapes(QPainter& painter, const QRectF& track) const {
    const QRectF full(track.left(), track.top(), track.width(), height);
    painter.fillPath(roundedRectanglePath(full, height / 2), CalendarHomeStyle::color(line.colorHex, 0.14));
    const QRectF bar = barRect(track);
    if (bar.width() <= 0) {
        return;
    }
    painter.fillPath(roundedRectanglePath(bar, height / 2), CalendarHomeStyle::color(line.colorHex));
    const double inset = height / 2;
    if (bar.width() > 2 * inset) {
        const QRectF highlight(bar.left() + inset, bar.top(), bar.width() - 2 * inset, 1);
        painter.fillPath(roundedRectanglePath(highlight, 0.5), CalendarHomeStyle::color("#FFFFFF", 0.3));
    }
}

void CalendarActivityLine::paint(QPainter& painter, const QRectF& track) const {
    // A month shows the same few bars (a colour, a length, one size) in every cell: each is drawn once into a
    // picture at the same fraction of a pixel, whose pixels then come out as the shapes' would.
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const bool plainScale = device.type() <= QTransform::TxScale && scale == device.m22() && scale >= 1 &&
                            scale == std::floor(scale);
    if (!plainScale || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        paintShapes(painter, track);
        return;
    }
    const QPointF origin = device.map(track.topLeft());
    const QPoint whole(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())));
    const QPointF offset = origin - QPointF(whole);
    const auto sixtyFourths = [](double value) { return static_cast<qint32>(std::lround(value * 64)); };
    QByteArray key = QByteArray::fromStdString(line.colorHex);
    for (const qint32 value : {sixtyFourths(line.lengthFraction * 1024), sixtyFourths(track.width()),
                               sixtyFourths(height), sixtyFourths(offset.x()), sixtyFourths(offset.y()),
                               static_cast<qint32>(scale)}) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    static QCache<QByteArray, QImage> pictures(8 * 1024 * 1024);
    const QImage* picture = pictures.object(key);
    if (picture == nullptr) {
        const QSize pixels(static_cast<int>(std::ceil(track.width() * scale + offset.x())) + 1,
                           static_cast<int>(std::ceil(height * scale + offset.y())) + 1);
        auto* drawn = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn->fill(Qt::transparent);
        {
            QPainter shapes(drawn);
            shapes.setRenderHint(QPainter::Antialiasing);
            shapes.translate(offset);
            shapes.scale(scale, scale);
            paintShapes(shapes, QRectF(QPointF(), track.size()));
        }
        drawn->setDevicePixelRatio(scale);
        const auto cost = static_cast<qsizetype>(drawn->sizeInBytes());
        if (!pictures.insert(key, drawn, cost)) {
            // Larger than the whole cache: drawn as shapes.
            paintShapes(painter, track);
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
