#include "Views/Style/BlurredSnapshotView.h"

#include "Accessibility/AccessibilityIdentity.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

BlurredSnapshotView::BlurredSnapshotView(Underlay underlay, QWidget* parent)
    : QWidget(parent), m_underlay(std::move(underlay)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    AccessibilityIdentity::setHidden(this, true);
}

void BlurredSnapshotView::setSource(QWidget* source, double radius) {
    if (source == m_source && radius == m_radius) {
        return;
    }
    m_source = source;
    m_radius = radius;
    m_rendered = QImage();
    m_blurred = QImage();
    update();
}

QImage BlurredSnapshotView::blurred(const QImage& image, double radius) {
    QImage plain = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = plain.devicePixelRatio();
    plain.setDevicePixelRatio(1);
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(plain));
    auto* effect = new QGraphicsBlurEffect;
    effect->setBlurRadius(radius * ratio);
    effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(effect);
    QImage result(plain.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        scene.render(&painter, QRectF(result.rect()), QRectF(plain.rect()));
    }
    result.setDevicePixelRatio(ratio);
    return result;
}

QImage BlurredSnapshotView::rendered() const {
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (m_source != nullptr && m_radius > 0) {
        m_source->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

void BlurredSnapshotView::paintEvent(QPaintEvent* event) {
    // The source may have changed anywhere; what changed spreads as far as the blur reaches, beyond the part being
    // repainted now, so a change found here repaints the whole view next.
    QImage image = rendered();
    if (image != m_rendered || m_blurred.isNull()) {
        const bool shown = !m_blurred.isNull();
        m_rendered = std::move(image);
        m_blurred = m_radius > 0 ? blurred(m_rendered, m_radius) : m_rendered;
        if (shown && event->region() != QRegion(rect())) {
            update();
        }
    }
    QPainter painter(this);
    if (m_underlay) {
        m_underlay(painter, QRectF(rect()));
    }
    painter.drawImage(QPointF(0, 0), m_blurred);
}
