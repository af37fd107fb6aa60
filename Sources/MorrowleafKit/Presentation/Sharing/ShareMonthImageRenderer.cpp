#include "Presentation/Sharing/ShareMonthImageRenderer.h"

#include "Presentation/Sharing/ShareMonthPainter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

namespace {

// One unit per point at the painter's scale: fonts sized in points come out the same size as shapes.
constexpr int dotsPerMeterAt72DotsPerInch = 2835;

} // namespace

double ShareMonthImageRenderer::canvasHeight(const VisibleShareMonth& month) {
    const double header = month.identityLine ? 290 : 256;
    return header + 6 * ShareMonthImageLayout::dayHeight(month) + 20 + 24 + 86;
}

QImage ShareMonthImageRenderer::paint(const VisibleShareMonth& month, ShareMonthPainter::Recorder* recorder) {
    const double height = canvasHeight(month);
    const auto pixelHeight = static_cast<int>(std::trunc(height * scale));
    QImage image(static_cast<int>(canvasWidth * scale), pixelHeight, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        throw ShareMonthImageError(ShareMonthImageError::Case::renderingFailed);
    }
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    image.setDotsPerMeterX(dotsPerMeterAt72DotsPerInch);
    image.setDotsPerMeterY(dotsPerMeterAt72DotsPerInch);

    QPainter painter(&image);
    if (!painter.isActive()) {
        throw ShareMonthImageError(ShareMonthImageError::Case::renderingFailed);
    }
    painter.scale(scale, scale);
    ShareMonthPainter(painter, canvasWidth, height, "#191B38", "#7D83AD", "#DADEE8", recorder).draw(month);
    painter.end();
    return image;
}

QByteArray ShareMonthImageRenderer::encodePNG(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw ShareMonthImageError(ShareMonthImageError::Case::pngEncodingFailed);
    }
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer takes a quality from 100 (zlib level 0) down to 0 (level 9): (100 - quality) * 9 / 91.
    writer.setQuality(100 - (compressionLevel * 91 + 8) / 9);
    if (!writer.write(image)) {
        throw ShareMonthImageError(ShareMonthImageError::Case::pngEncodingFailed);
    }
    return bytes;
}

ShareMonthImageRenderer::Result ShareMonthImageRenderer::render(const VisibleShareMonth& month) {
    const QImage image = paint(month);
    QByteArray png = encodePNG(image);
    return {std::move(png), {static_cast<double>(image.width()), static_cast<double>(image.height())}};
}
