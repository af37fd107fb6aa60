/*
 * Fades a widget by drawing a still picture of it in place of its live painting. The first opacity
 * given to apply takes the picture and installs the effect that holds it; later ones change only
 * that effect's opacity. A call without an opacity removes the effect, and Qt deletes it together
 * with its picture.
 */
#include "Views/Pictures/PictureOpacityEffect.h"

#include "Views/Pictures/PictureMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

void PictureOpacityEffect::apply(QWidget* widget, std::optional<double> opacity) {
    auto* effect = qobject_cast<PictureOpacityEffect*>(widget->graphicsEffect());
    if (!opacity) {
        if (effect != nullptr) {
            widget->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (effect == nullptr) {
        // Laid out as it will be shown before its picture is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // As QWidget::grab takes it, in memory that is quick to touch (a page is megabytes).
        const qreal ratio = widget->devicePixelRatioF();
        // Sized in device pixels: a widget of 100 × 50 at a ratio of 2 needs 200 × 100, and
        // setting the ratio on the picture makes it draw at 100 × 50 again.
        QImage picture = PictureMemory::image((QSizeF(widget->size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        // The memory comes with undefined content, which would show through wherever the widget
        // paints nothing.
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        effect = new PictureOpacityEffect(std::move(picture), widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(*opacity);
}

PictureOpacityEffect::PictureOpacityEffect(QImage picture, QObject* parent)
    : QGraphicsEffect(parent), m_picture(std::move(picture)) {}

void PictureOpacityEffect::setOpacity(double opacity) {
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

void PictureOpacityEffect::draw(QPainter* painter) {
    if (m_opacity <= 0) {
        return;
    }
    painter->save();
    // Multiplied, so that a painter already at 0.5 draws a picture at 0.5 with 0.25.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawImage(QPointF(0, 0), m_picture);
    painter->restore();
}
