#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// A window manager of the test's own on a display with none, as a tiling manager behaves: it gives no window more than
// its tile, when it maps the window and whenever the window asks for a size. It works while the test's event loop
// runs.
class TilingWindowManager : public QObject {
public:
    TilingWindowManager(const QString& display, QSize tile);
    ~TilingWindowManager() override;

    // Empty once it manages the display's windows.
    QString failure() const { return m_failure; }
    // How many requests for a size it granted less of.
    int cutRequests() const { return m_cutRequests; }

private:
    void handleEvents();
    void configure(unsigned window, int x, int y, int width, int height);

    QSize m_tile;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_failure;
    int m_cutRequests = 0;
};
