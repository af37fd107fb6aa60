#include "WindowScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLatin1String>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void WindowScreenFit::place(QWidget& window, QSize preferred) {
    // The offscreen platform's screen is a stand-in no one looks at: a run there keeps the window at its size.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || window.screen() == nullptr) {
        window.resize(preferred);
        return;
    }
    auto* fit = new WindowScreenFit(window, preferred);
    fit->fit(QSize(0, 0));
    window.installEventFilter(fit);
}

WindowScreenFit::WindowScreenFit(QWidget& window, QSize preferred)
    : QObject(&window), m_window(window), m_preferred(preferred) {}

bool WindowScreenFit::eventFilter(QObject* watched, QEvent* event) {
    // The manager's frame shows as the frame's difference from the content once the window is on the screen. A window
    // whose frame fits is left where the manager put it.
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        m_window.isVisible()) {
        const QSize frame = m_window.frameGeometry().size() - m_window.size();
        if (!frame.isNull()) {
            m_window.removeEventFilter(this);
            if (!m_window.screen()->availableGeometry().contains(m_window.frameGeometry())) {
                fit(frame);
            }
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowScreenFit::fit(QSize frame) {
    const QRect area = m_window.screen()->availableGeometry();
    const QSize content = m_preferred.boundedTo(area.size() - frame).expandedTo(m_window.minimumSizeHint());
    if (content != m_window.size()) {
        m_window.resize(content);
    }
    // The frame centred on the area; where the window is larger than the area, its top left edge stays on it.
    const QSize whole = m_window.size() + frame;
    const QPoint corner(area.left() + std::max(0, (area.width() - whole.width()) / 2),
                        area.top() + std::max(0, (area.height() - whole.height()) / 2));
    if (corner != m_window.frameGeometry().topLeft()) {
        m_window.move(corner);
    }
}
