#include "Views/Style/PictureOpacityEffect.h"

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
        effect = new PictureOpacityEffect(widget->grab(), widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(*opacity);
}

PictureOpacityEffect::PictureOpacityEffect(QPixmap picture, QObject* parent)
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
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(QPointF(0, 0), m_picture);
    painter->restore();
}
