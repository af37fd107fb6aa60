#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QSize>

class QEvent;
class QWidget;

// Places a new window centred on its screen's free area at `preferred` size where the area has room for it, and
// otherwise as large as the area allows (never below the window's minimum), so that a small screen (1366 × 768, say)
// shows all of it. The window manager's frame is known only once the window is shown: where the frame then does not
// fit, the fit is made again, once, with the frame counted.
class WindowScreenFit : public QObject {
    Q_OBJECT

public:
    // Sizes and places `window` before it is shown.
    static void place(QWidget& window, QSize preferred);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowScreenFit(QWidget& window, QSize preferred);
    // Sizes and places the window with a frame of `frame` around its content.
    void fit(QSize frame);

    QWidget& m_window;
    QSize m_preferred;
};
