#include "Views/Sharing/Artwork.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

namespace ShareMonthPreviewParts {

Artwork::Artwork(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::sharePreviewArtwork));
}

void Artwork::setImage(const QImage& image) {
    // Refreshes hand the same picture again; scaling it afresh is the costly part.
    if (image.cacheKey() == m_image.cacheKey()) {
        return;
    }
    m_image = image;
    m_scaled = QPixmap();
    update();
}

void Artwork::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) {
        return;
    }
    // Scaled once per size: the picture is far larger than its frame.
    const QSize target = size() * devicePixelRatioF();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = roundedRectanglePath(bounds, cornerRadius);
    painter.setClipPath(shape);
    painter.drawPixmap(QPointF(0, 0), m_scaled);
    painter.setClipping(false);
    strokeInside(painter, bounds, cornerRadius, 1, CalendarHomeStyle::color("#FFFFFF", 0.9));
}

} // namespace ShareMonthPreviewParts
