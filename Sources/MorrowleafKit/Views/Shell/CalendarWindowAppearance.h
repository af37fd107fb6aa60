#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

// Watches the window that hosts a view and reports whether it is in full screen, once per change of that state
// (resizes within one state report nothing). The report is queued and dropped when the window has changed state
// again or is no longer watched by then.
//
// The platform keeps its own window decorations here (Qt has no transparent title bar with content beneath it), so
// the window's look is left as it is and restoring it is only ending the watch.
class CalendarWindowAppearance : public QObject {
    Q_OBJECT

public:
    CalendarWindowAppearance(QWidget* host, std::function<void(bool isFullScreen)> onFullScreenChange);
    ~CalendarWindowAppearance() override;

    QWidget* styledWindow() const { return m_styledWindow.data(); }
    const std::optional<bool>& reportedFullScreen() const { return m_reportedFullScreen; }
    // Ends the watch of the current window; the next one is picked up afresh.
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickUpWindow();
    void windowGeometryDidChange();

    QWidget* m_host;
    std::function<void(bool)> m_onFullScreenChange;
    QPointer<QWidget> m_styledWindow;
    std::optional<bool> m_reportedFullScreen;
};
