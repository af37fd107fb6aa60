#pragma once

#include <QWidget>
#include <vector>

class QFocusEvent;
class QKeyEvent;

// Return or Enter without modifiers (the keypad's Enter included): beside Space, the keys that press a focused control.
bool isActivationKey(const QKeyEvent& event);

// Whether a control draws its keyboard focus. Focus moved by the keyboard (Tab, Backtab, a shortcut) shows; so does
// focus the program places while the person is working with the keyboard (a dialog opening from a key press, focus
// going back when a layer closes). Focus a pointer press gave, or placed after one, shows none (also where Qt moves it
// on as by Tab from a control a click hid), and any pointer press takes the look away from the focused control,
// wherever it lands. A window's activation keeps what the control showed before.
class KeyboardFocus {
public:
    // Starts following the person's last input (once per process).
    static void follow();
    static bool isKeyboardInput();
    static bool isShownFor(Qt::FocusReason reason, bool shownBefore);
    // How many pointer presses the application has had: a look shown stays only until the next.
    static unsigned pointerPresses();

    // The control whose press is being handled (by pointer, key or accessibility): what a layer it opens gives focus
    // back to when it closes.
    static void notePressed(QWidget* control);
    static QWidget* lastPressed();

    // Places `widgets` one after the other in the Tab order; those that take no focus are left where they are.
    static void setOrder(const std::vector<QWidget*>& widgets);
    // The focusable, visible and enabled widgets inside `container`, in Tab order.
    static std::vector<QWidget*> chain(const QWidget* container);
};

// What one control keeps to draw its focus: fed from its focus events.
class KeyboardFocusLook {
public:
    KeyboardFocusLook() { KeyboardFocus::follow(); }

    void focusIn(const QFocusEvent& event);
    bool isShown(const QWidget& widget) const {
        return m_isShown && widget.hasFocus() && m_pointerPresses == KeyboardFocus::pointerPresses();
    }

private:
    bool m_isShown = false;
    // The application's pointer presses when the focus came.
    unsigned m_pointerPresses = 0;
};
