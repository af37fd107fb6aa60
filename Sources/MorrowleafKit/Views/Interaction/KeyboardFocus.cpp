#include "Views/Interaction/KeyboardFocus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

// The person's last input: none yet, a key, or a pointer press.
enum class Input { none, key, pointer };

Input& lastInput() {
    static Input input = Input::none;
    return input;
}

unsigned& pointerPressCount() {
    static unsigned count = 0;
    return count;
}

// Notes whether the person last pressed a key or a pointer button, whichever window it went to.
class InputFollower : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            lastInput() = Input::key;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            lastInput() = Input::pointer;
            // Every press, also one that leaves the focus where it is: the focused control drops its look.
            ++pointerPressCount();
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->update();
            }
            break;
        default:
            break;
        }
        return false;
    }
};

QPointer<QWidget>& pressedControl() {
    static QPointer<QWidget> control;
    return control;
}

} // namespace

bool isActivationKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

void KeyboardFocus::follow() {
    static InputFollower* follower = nullptr;
    if (follower == nullptr && QCoreApplication::instance() != nullptr) {
        follower = new InputFollower();
        follower->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(follower);
    }
}

void KeyboardFocus::notePressed(QWidget* control) {
    pressedControl() = control;
    // Only the press being handled now counts: a layer that opens later on its own has no opener.
    QTimer::singleShot(0, control, [control] {
        if (pressedControl() == control) {
            pressedControl().clear();
        }
    });
}

QWidget* KeyboardFocus::lastPressed() {
    return pressedControl().data();
}

bool KeyboardFocus::isKeyboardInput() {
    return lastInput() == Input::key;
}

unsigned KeyboardFocus::pointerPresses() {
    return pointerPressCount();
}

bool KeyboardFocus::isShownFor(Qt::FocusReason reason, bool shownBefore) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Qt moves the focus on "by Tab" also when the focused control hides or is disabled, as a click may make it:
        // after a pointer press that is focus placed after one.
        return lastInput() != Input::pointer;
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
        return shownBefore;
    default:
        return isKeyboardInput();
    }
}

void KeyboardFocus::setOrder(const std::vector<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

std::vector<QWidget*> KeyboardFocus::chain(const QWidget* container) {
    std::vector<QWidget*> widgets;
    if (container == nullptr) {
        return widgets;
    }
    for (QWidget* widget = container->nextInFocusChain(); widget != container; widget = widget->nextInFocusChain()) {
        if (container->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
            widget->isVisibleTo(container->window()) && widget->isEnabled()) {
            widgets.push_back(widget);
        }
    }
    return widgets;
}

void KeyboardFocusLook::focusIn(const QFocusEvent& event) {
    // Focus coming back with the window is the focus it had, shown or not since the presses that followed it.
    if (event.reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    m_isShown = KeyboardFocus::isShownFor(event.reason(), m_isShown);
    m_pointerPresses = KeyboardFocus::pointerPresses();
}
