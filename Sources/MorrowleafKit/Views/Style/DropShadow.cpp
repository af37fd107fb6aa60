#include "Views/Style/DropShadow.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sizes of three box blurs that together approach a Gaussian of `sigma`.
std::vector<int> boxSizes(double sigma) {
    const int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double idealCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::round(idealCount));
    std::vector<int> sizes;
    for (int pass = 0; pass < passes; ++pass) {
        sizes.push_back(pass < lowerCount ? lower : upper);
    }
    return sizes;
}

void boxBlurLine(const uchar* source, uchar* target, int count, int stride, int radius) {
    if (radius <= 0) {
        for (int index = 0; index < count; ++index) {
            target[index * stride] = source[index * stride];
        }
        return;
    }
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int index = -radius; index <= radius; ++index) {
        if (index >= 0 && index < count) {
            sum += source[index * stride];
        }
    }
    for (int index = 0; index < count; ++index) {
        target[index * stride] = static_cast<uchar>((sum + window / 2) / window);
        const int leaving = index - radius;
        const int entering = index + radius + 1;
        if (leaving >= 0) {
            sum -= source[leaving * stride];
        }
        if (entering < count) {
            sum += source[entering * stride];
        }
    }
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0) {
        return;
    }
    QImage scratch(image.size(), image.format());
    const int width = image.width();
    const int height = image.height();
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < height; ++y) {
            boxBlurLine(image.constScanLine(y), scratch.scanLine(y), width, 1, radius);
        }
        const auto stride = static_cast<int>(image.bytesPerLine());
        for (int x = 0; x < width; ++x) {
            boxBlurLine(scratch.constBits() + x, image.bits() + x, height, stride, radius);
        }
    }
}

QString cacheKey(const QPainterPath& shape, QRectF bounds, const QColor& color, double radius, double scale) {
    // The image is drawn in the opaque colour; its alpha is applied as opacity when drawing.
    QString key = QStringLiteral("%1:%2:%3:%4").arg(color.rgb()).arg(radius).arg(scale).arg(shape.elementCount());
    for (int index = 0; index < shape.elementCount(); ++index) {
        const QPainterPath::Element element = shape.elementAt(index);
        key +=
            QStringLiteral(":%1,%2").arg(element.x - bounds.left(), 0, 'f', 2).arg(element.y - bounds.top(), 0, 'f', 2);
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

    static QCache<QString, QImage> cache(64 * 1024 * 1024);
    const QString key = cacheKey(shape, bounds, color, radius, scale);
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
        blurAlpha(alpha, sigma * scale);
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
