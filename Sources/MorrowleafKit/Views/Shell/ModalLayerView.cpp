/*
 * Lays out the children of a modal layer: backdrops fill it, and other child widgets are placed as
 * dialogs by the layer's placement. A resize, a new or polished child and a change of presence all
 * end in relayout, which works everything out afresh from the current size. Calling setPresence
 * with successive values therefore slides a trailing panel in or out, with its shadow and the
 * backdrop's fade following.
 */
#include "Views/Shell/ModalLayerView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Shell/ModalBackdrop.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/DropShadow.h"

#include <QChildEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double shadowBlur = 35;
constexpr double shadowShift = 12;

// The soft shadow beside a trailing panel: it takes no clicks and is no element.
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibilityIdentity::setHidden(this, true);
    }
    // In the layer's coordinates, which are also the shadow's own because relayout stretches it
    // over the whole layer.
    QRectF panel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath shape;
        shape.addRect(panel);
        // The panel stands at the right edge, so the shadow is shifted left, onto what lies beside
        // it.
        DropShadow::paint(painter, shape, CalendarHomeStyle::color("#312D3F", 0.2), shadowBlur,
                          QPointF(-shadowShift, 0));
    }
};

// Leaves out the children that relayout sizes in another way, and child windows, whose geometry is
// not relative to the layer.
bool isDialog(QObject* child, QWidget* shadow) {
    auto* widget = qobject_cast<QWidget*>(child);
    return widget != nullptr && widget != shadow && qobject_cast<ModalBackdrop*>(widget) == nullptr &&
           !widget->isWindow();
}

} // namespace

QSizeF ModalLayerView::framedDialogSize(QSizeF layer) {
    // A layer of 1000 by 700 gives 840 by 546; one of 1400 by 900 reaches both caps and gives 1000
    // by 600.
    return QSizeF(std::min(0.84 * layer.width(), 1000.0), std::min(0.78 * layer.height(), 600.0));
}

ModalLayerView::ModalLayerView(Placement placement, QWidget* parent) : QWidget(parent), m_placement(placement) {
    if (placement == Placement::trailing) {
        m_shadow = new PanelShadow(this);
    }
}

void ModalLayerView::setPresence(double presence) {
    m_presence = std::clamp(presence, 0.0, 1.0);
    relayout();
}

void ModalLayerView::resizeEvent(QResizeEvent*) {
    relayout();
}

void ModalLayerView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // ChildAdded can arrive while the child's constructor is still running, when a cast sees only
    // a plain QWidget. ChildPolished comes later, and that pass places the child by its real type.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        relayout();
    }
}

void ModalLayerView::relayout() {
    const QRect area = rect();
    for (QObject* child : children()) {
        if (auto* backdrop = qobject_cast<ModalBackdrop*>(child)) {
            backdrop->setGeometry(area);
            backdrop->setFade(m_placement == Placement::trailing ? m_presence : 1);
            continue;
        }
        if (!isDialog(child, m_shadow)) {
            continue;
        }
        auto* dialog = static_cast<QWidget*>(child);
        switch (m_placement) {
        case Placement::centred: {
            const QSize size = dialog->sizeHint().boundedTo(area.size());
            dialog->setGeometry(
                QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
            break;
        }
        case Placement::framed: {
            const QSizeF size = framedDialogSize(QSizeF(area.size()));
            dialog->setGeometry(
                QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size).toRect());
            break;
        }
        case Placement::trailing: {
            const int width = std::min(dialog->sizeHint().width(), area.width());
            const double slide = (1 - m_presence) * width;
            // In a layer 1000 wide, a panel of 400 at presence 0.25 slides by 300 and starts at
            // 900. At 0 it starts at 1000, just outside the layer, and at 1 it rests at 600.
            dialog->setGeometry(static_cast<int>(std::lround(area.width() - width + slide)), 0, width, area.height());
            if (m_shadow != nullptr) {
                m_shadow->setGeometry(area);
                static_cast<PanelShadow*>(m_shadow)->panel = QRectF(dialog->geometry());
                m_shadow->stackUnder(dialog);
                // While the panel slides the shadow's own geometry stays the same, so moving the
                // panel would not repaint it.
                m_shadow->update();
            }
            break;
        }
        }
    }
}
