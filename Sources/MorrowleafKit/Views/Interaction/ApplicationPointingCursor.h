#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

class QWidget;

// Shows the pointing hand while the pointer is over an enabled control, and the arrow otherwise: a control that
// becomes disabled under the pointer, or goes away, gives the arrow back at once.
class ApplicationPointingCursor : public QObject {
    Q_OBJECT

public:
    explicit ApplicationPointingCursor(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leave();

    QWidget* m_control;
    bool m_isInside = false;
};

// Applies the pointing cursor to a control; the cursor object is the control's child.
void applicationPointingCursor(QWidget* control);
