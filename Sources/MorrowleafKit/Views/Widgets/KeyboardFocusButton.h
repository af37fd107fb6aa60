#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Interaction/KeyboardFocus.h"

#include <QAbstractButton>

// A button that draws its own focus look, only as KeyboardFocus says: its focus changes keep the look and repaint it.
class KeyboardFocusButton : public QAbstractButton {
    Q_OBJECT

public:
    using QAbstractButton::QAbstractButton;

    bool showsKeyboardFocus() const { return m_focusLook.isShown(*this); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyboardFocusLook m_focusLook;
};
