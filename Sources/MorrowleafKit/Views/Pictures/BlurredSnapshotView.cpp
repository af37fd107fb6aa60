#include "Views/Pictures/BlurredSnapshotView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Pictures/GaussianBlur.h"
#include "Views/Pictures/PictureMemory.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <utility>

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
    // Opaque only when the underlay covers every pixel: the picture is clear where the source paints nothing and at
    // the faded edges of a blur, and an opaque widget's pixels there would be whatever the buffer last held.
    setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(m_underlay));
    AccessibilityIdentity::setHidden(this, true);
}

void BlurredSnapshotView::setSource(QWidget* source, double radius) {
    if (source == m_source && radius == m_radius) {
        return;
    }
    m_source = source;
    m_radius = radius;
    // Another source or blur: nothing of the last picture carries over.
    m_sharp = QImage();
    invalidate();
}

void BlurredSnapshotView::invalidate() {
    m_isStale = true;
    update();
}

void BlurredSnapshotView::resizeEvent(QResizeEvent* event) {
    if (event->size() != event->oldSize()) {
        m_sharp = QImage();
        invalidate();
    }
}

QRect BlurredSnapshotView::takePicture() {
    m_isStale = false;
    const qreal ratio = devicePixelRatioF();
    const QSize full = (QSizeF(size()) * ratio).toSize();
    if (m_source == nullptr || full.isEmpty()) {
        m_sharp = m_spare = m_soft = m_blurred = QImage();
        return rect();
    }
    // The source at full size, painted at the working scale of the blur only: the blur takes out the detail anyway.
    const double sigma = sigmaOf(m_radius * ratio);
    const double scale = workingScale(sigma);
    const QSize small = (QSizeF(full) * scale).toSize().expandedTo(QSize(1, 1));
    // Painted into the buffer the picture before last was painted into, so that no fresh memory is touched.
    QImage sharp = std::exchange(m_spare, QImage());
    if (sharp.size() != small) {
        sharp = PictureMemory::image(small);
    }
    sharp.fill(Qt::transparent);
    {
        QPainter painter(&sharp);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale * ratio, scale * ratio);
        m_source->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    const bool whole = m_sharp.size() != sharp.size() || m_blurred.size() != full;
    QRect changed = sharp.rect();
    if (!whole) {
        changed = QRect();
        for (int y = 0; y < sharp.height(); ++y) {
            const auto* before = reinterpret_cast<const quint32*>(m_sharp.constScanLine(y));
            const auto* after = reinterpret_cast<const quint32*>(sharp.constScanLine(y));
            if (std::equal(after, after + sharp.width(), before)) {
                continue;
            }
            int left = 0;
            while (before[left] == after[left]) {
                ++left;
            }
            int right = sharp.width() - 1;
            while (before[right] == after[right]) {
                --right;
            }
            changed |= QRect(QPoint(left, y), QPoint(right, y));
        }
    }
    m_spare = std::exchange(m_sharp, sharp);
    if (changed.isEmpty()) {
        return QRect();
    }

    const double smallSigma = sigma * scale;
    if (smallSigma <= 0 && scale == 1) {
        // Held without a blur: the picture is the page as painted, shared rather than copied.
        m_soft = QImage();
        m_blurred = m_sharp;
        m_blurred.setDevicePixelRatio(ratio);
        return QRectF(QRectF(changed).topLeft() / ratio, QRectF(changed).size() / ratio).toAlignedRect() & rect();
    }
    // What the change reaches through the blur, blurred with as much around it again so that it comes out as in a blur
    // of the whole.
    const int reach = GaussianBlur::reach(smallSigma);
    const QRect reached = changed.adjusted(-reach, -reach, reach, reach) & sharp.rect();
    const QRect read = reached.adjusted(-reach, -reach, reach, reach) & sharp.rect();
    QImage part = PictureMemory::copy(sharp, read);
    GaussianBlur::apply(part, smallSigma);
    if (whole) {
        m_soft = part;
        if (m_blurred.size() != full) {
            m_blurred = PictureMemory::image(full);
        }
    } else {
        QPainter painter(&m_soft);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(reached.topLeft(), part, reached.translated(-read.topLeft()));
    }
    // Every full-size pixel whose stretch reads a changed pixel of the small copy, with a pixel to spare for the
    // rounding of the small copy's size. The whole copy is stretched over the whole picture and only the area is
    // drawn, so each pixel comes out as in a stretch of the whole.
    const double stretch = 1 / scale;
    const QRect area = QRect(QPoint(static_cast<int>(std::floor((reached.left() - 2) * stretch)),
                                    static_cast<int>(std::floor((reached.top() - 2) * stretch))),
                             QPoint(static_cast<int>(std::ceil((reached.right() + 3) * stretch)),
                                    static_cast<int>(std::ceil((reached.bottom() + 3) * stretch)))) &
                       QRect(QPoint(), full);
    m_blurred.setDevicePixelRatio(1);
    {
        QPainter painter(&m_blurred);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(area);
        painter.drawImage(QRectF(QPointF(), QSizeF(full)), m_soft, QRectF(m_soft.rect()));
    }
    m_blurred.setDevicePixelRatio(ratio);
    return QRectF(QRectF(area).topLeft() / ratio, QRectF(area).size() / ratio).toAlignedRect() & rect();
}

void BlurredSnapshotView::paintEvent(QPaintEvent* event) {
    if (m_isStale) {
        // Taken at the first paint after a change; a change spreads as far as the blur reaches, beyond the part being
        // repainted now, so the rest follows.
        const QRect changed = takePicture();
        if (!(QRegion(changed) - event->region()).isEmpty()) {
            update(changed);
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
