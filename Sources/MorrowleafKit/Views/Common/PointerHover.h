#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include <QPointF>
#include <QWindow>
#include <optional>

// Keeps the hover with what lies under a pointer that does not move. Qt moves the hover (enter and leave) when the
// pointer moves, or when the very widget under it hides; when a layer or page hides under a still pointer, or a
// scroll area's content scrolls under it (the wheel, the keyboard, a control brought into view), what now lies under
// it learns of the pointer only at its next move. This keeps the window's last pointer place and, once a layer hid or
// a content scrolled, gives the pointer to the window again at that place, as a move of no distance. Not while a
// button is held (a press or a drag owns the pointer), nor while the pointer is outside the window.
class PointerHover : public QObject {
    Q_OBJECT

public:
    explicit PointerHover(QObject* parent = nullptr);

    // Follows the pointer over `window` (a shown top-level widget's window), and the scroll areas in it; again for
    // another window.
    void follow(QWindow* window);
    // Something under the pointer hid: the hover is brought up to date once the event loop comes round.
    void refreshSoon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Whether `object` is the content of a scroll area in the followed window (which moves only as it scrolls).
    bool isScrolledContent(const QObject* object) const;

    QPointer<QWindow> m_window;
    // In the window's coordinates; none while the pointer is outside it.
    std::optional<QPointF> m_pointer;
    // The buttons held, as the window's last pointer event had them.
    Qt::MouseButtons m_buttons = Qt::NoButton;
    bool m_isRefreshDue = false;
};
