/*
 * Places a layer's children by its placement and keeps the shadows drawn beneath them. A resize, a
 * child added or polished and a new presence all end in relayout(), which guards placeChildren()
 * against re-entry. That pass sets the geometry of backdrops and dialogs, then drops shadows whose
 * dialog is gone, then finds or creates a shadow for each dialog that is a ModalSurfaceView. The
 * shadows are children of the layer too, so isDialog() has to keep them from being placed as
 * dialogs.
 */
#include "Views/Common/ModalLayerView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Common/ModalBackdrop.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Style/CalendarHomeStyle.h"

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
    // In this widget's coordinates, which equal the layer's because placeChildren() makes the
    // shadow cover the layer from its origin.
    QRectF panel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath shape;
        shape.addRect(panel);
        DropShadow::paint(painter, shape, CalendarHomeStyle::color("#312D3F", 0.2), shadowBlur,
                          QPointF(-shadowShift, 0));
    }
};

// The deep shadow of a dialog's modal surface, which reaches beyond the dialog: drawn by a sibling right beneath
// it that covers the layer, takes no clicks and is no element.
class DialogShadow : public QWidget {
public:
    DialogShadow(QWidget* parent, QWidget* shadowed) : QWidget(parent), dialog(shadowed) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibilityIdentity::setHidden(this, true);
    }
    QPointer<QWidget> dialog;

protected:
    void paintEvent(QPaintEvent*) override {
        // The cast gives null both for a dialog already destroyed, whose QPointer has cleared, and
        // for one that is not a ModalSurfaceView, so one check covers the two.
        const auto* surface = dynamic_cast<const ModalSurfaceView*>(dialog.data());
        if (surface == nullptr || !dialog->isVisible()) {
            return;
        }
        QPainter painter(this);
        // The dialog's geometry is relative to the layer; it can be used here unconverted because
        // this widget covers the layer exactly.
        surface->paintSurfaceShadow(painter, QRectF(dialog->geometry()));
    }
};

// A child that is itself a window has its own place on the screen and is left out. placeChildren()
// relies on a true result for its unchecked cast to QWidget.
bool isDialog(QObject* child, QWidget* shadow) {
    auto* widget = qobject_cast<QWidget*>(child);
    return widget != nullptr && widget != shadow && qobject_cast<ModalBackdrop*>(widget) == nullptr &&
           dynamic_cast<DialogShadow*>(widget) == nullptr && !widget->isWindow();
}

} // namespace

QSizeF ModalLayerView::framedDialogSize(QSizeF layer) {
    // A 1000 by 700 layer gives 840 by 546; in a 1400 by 900 layer both limits apply and the
    // result is 1000 by 600.
    return QSizeF(std::min(0.84 * layer.width(), 1000.0), std::min(0.78 * layer.height(), 600.0));
}

ModalLayerView::ModalLayerView(Placement placement, QWidget* parent) : QWidget(parent), m_placement(placement) {
    // In the other placements m_shadow stays null, which the comparison in isDialog() tolerates.
    if (placement == Placement::trailing) {
        m_shadow = new PanelShadow(this);
    }
}

void ModalLayerView::setPresence(double presence) {
    // Values outside 0 to 1 would push a trailing panel past the layer's edge or pull it away from
    // the right side.
    m_presence = std::clamp(presence, 0.0, 1.0);
    relayout();
}

void ModalLayerView::resizeEvent(QResizeEvent*) {
    relayout();
}

void ModalLayerView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // ChildAdded can arrive while the child is still being constructed, when its final type and
    // size hint are not yet available; ChildPolished brings a second pass once they are.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        relayout();
    }
}

void ModalLayerView::relayout() {
    // Creating a DialogShadow during a pass adds a child and so calls childEvent() again. Without
    // this guard a nested pass would start before the new shadow is in m_shadows, and would take
    // the half-constructed widget for a dialog.
    if (m_isLayingOut) {
        return;
    }
    m_isLayingOut = true;
    placeChildren();
    m_isLayingOut = false;
}

void ModalLayerView::placeChildren() {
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
            // A dialog never exceeds the layer: a hint of 600 by 400 in a 500 by 800 layer becomes
            // 500 by 400, placed at (0, 200).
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
            // With a layer 1000 wide and a panel 320 wide, presence 0 puts the left edge at 1000,
            // just out of sight, 0.25 puts it at 920, and 1 at 680.
            const double slide = (1 - m_presence) * width;
            dialog->setGeometry(static_cast<int>(std::lround(area.width() - width + slide)), 0, width, area.height());
            if (m_shadow != nullptr) {
                m_shadow->setGeometry(area);
                // Taken after the dialog has moved, so that the shadow follows the slide. The
                // shadow widget itself keeps the layer's size meanwhile, hence the explicit
                // update().
                static_cast<PanelShadow*>(m_shadow)->panel = QRectF(dialog->geometry());
                m_shadow->stackUnder(dialog);
                m_shadow->update();
            }
            break;
        }
        }
    }
    // Shadows follow their dialogs; a dialog that went takes its shadow along.
    for (auto shadow = m_shadows.begin(); shadow != m_shadows.end();) {
        auto* drawn = static_cast<DialogShadow*>(shadow->data());
        // The entry goes when the shadow was deleted elsewhere, or when its dialog was deleted or
        // moved to another parent. Deleting a null pointer does nothing, so the first case needs
        // no branch of its own.
        if (drawn == nullptr || drawn->dialog.isNull() || drawn->dialog->parentWidget() != this) {
            delete drawn;
            shadow = m_shadows.erase(shadow);
        } else {
            ++shadow;
        }
    }
    for (QObject* child : children()) {
        auto* dialog = qobject_cast<QWidget*>(child);
        if (!isDialog(child, m_shadow) || dynamic_cast<ModalSurfaceView*>(dialog) == nullptr) {
            continue;
        }
        // Matching by dialog keeps it to one shadow each over repeated passes. The lambda
        // dereferences without a check because the loop above has just erased the null entries.
        const auto existing =
            std::find_if(m_shadows.begin(), m_shadows.end(), [dialog](const QPointer<QWidget>& shadow) {
                return static_cast<DialogShadow*>(shadow.data())->dialog == dialog;
            });
        QWidget* shadow = existing != m_shadows.end() ? existing->data() : nullptr;
        if (shadow == nullptr) {
            shadow = new DialogShadow(this, dialog);
            m_shadows.emplace_back(shadow);
        }
        shadow->setGeometry(area);
        shadow->stackUnder(dialog);
        // A child widget created after its parent became visible stays hidden until it is shown.
        shadow->show();
        shadow->update();
    }
}
