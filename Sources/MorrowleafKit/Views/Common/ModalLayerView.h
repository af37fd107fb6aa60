#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class ModalBackdrop;

// One modal layer of the root view: it fills the window and is one accessibility container, marked modal while it
// blocks what lies beneath. Its backdrops fill it; every other child is a dialog it places:
//   centred     at the dialog's own size (its sizeHint), in the middle;
//   framed      at min(0.84 × width, 1000) by min(0.78 × height, 600), in the middle (the image preview);
//   trailing    at the dialog's own width and the full height, against the right edge, sliding in from there as
//               `presence` goes from 0 to 1, with a soft shadow to its left (the date inspector).
class ModalLayerView : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    enum class Placement { centred, framed, trailing };

    static QSizeF framedDialogSize(QSizeF layer);

    ModalLayerView(Placement placement, QWidget* parent = nullptr);

    Placement placement() const { return m_placement; }
    void setModal(bool modal) { m_isModal = modal; }
    bool isModal() const { return m_isModal; }
    // 1 when fully shown; less while entering or leaving (trailing placement only).
    void setPresence(double presence);
    double presence() const { return m_presence; }
    void relayout();

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    void updateAccessibleState(QAccessible::State& state) const override { state.modal = m_isModal; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void placeChildren();

    Placement m_placement;
    bool m_isModal = true;
    double m_presence = 1;
    QWidget* m_shadow = nullptr;
    std::vector<QPointer<QWidget>> m_shadows;
    bool m_isLayingOut = false;
};
