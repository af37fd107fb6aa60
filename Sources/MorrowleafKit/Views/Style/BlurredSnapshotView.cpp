#include "Views/Style/BlurredSnapshotView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Style/GaussianBlur.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The standard deviation, in pixels, of the Gaussian that QGraphicsBlurEffect's quality blur of `radius` approaches.
double sigmaOf(double radius) {
    return radius / 3;
}

// The scale at which the blur is worked out: small enough to be cheap, large enough that the blur still spans a few
// of its pixels, so that scaling it back up smoothly shows no steps.
double workingScale(double sigma) {
    for (const double scale : {0.25, 0.5}) {
        if (sigma * scale >= 1) {
            return scale;
        }
    }
    return 1;
}

} // namespace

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
    invalidate();
}

void BlurredSnapshotView::invalidate() {
    m_blurred = QImage();
    update();
}

void BlurredSnapshotView::resizeEvent(QResizeEvent*) {
    invalidate();
}

// The source at full size, painted at the working scale of the blur only: the blur takes out the detail anyway.
QImage BlurredSnapshotView::picture() const {
    const qreal ratio = devicePixelRatioF();
    const QSize full = (QSizeF(size()) * ratio).toSize();
    if (m_source == nullptr || full.isEmpty()) {
        return QImage();
    }
    const double sigma = sigmaOf(m_radius * ratio);
    const double scale = workingScale(sigma);
    QImage small((QSizeF(full) * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale * ratio, scale * ratio);
        m_source->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    GaussianBlur::apply(small, sigma * scale);
    QImage result = scale < 1 ? small.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : small;
    result.setDevicePixelRatio(ratio);
    return result;
}

void BlurredSnapshotView::paintEvent(QPaintEvent* event) {
    if (m_blurred.isNull() && m_source != nullptr) {
        m_blurred = picture();
        // Taken at the first paint after a change; a change spreads as far as the blur reaches, beyond the part being
        // repainted now, so the rest follows.
        if (event->region() != QRegion(rect())) {
            update();
        }
    }
    QPainter painter(this);
    if (m_underlay) {
        m_underlay(painter, QRectF(rect()));
    }
    if (!m_blurred.isNull()) {
        painter.drawImage(QPointF(0, 0), m_blurred);
    }
}
