#include "Application/TilingWindowManager.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

TilingWindowManager::TilingWindowManager(const QString& display, QSize tile) : m_tile(tile) {
    m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection) != 0) {
        m_failure = QStringLiteral("no connection to the display ") + display;
        return;
    }
    // Only one client may redirect the root window's children: the one that does is the display's manager.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, screen->root, XCB_CW_EVENT_MASK, &events));
    if (error != nullptr) {
        std::free(error);
        m_failure = QStringLiteral("another window manager has the display ") + display;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TilingWindowManager::handleEvents);
}

TilingWindowManager::~TilingWindowManager() {
    m_notifier.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

void TilingWindowManager::handleEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_map_request_event_t*>(event);
            const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, request->window), nullptr),
                &std::free);
            if (geometry != nullptr) {
                configure(request->window, geometry->x, geometry->y, geometry->width, geometry->height);
            }
            xcb_map_window(m_connection, request->window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
            if (request->width > m_tile.width() || request->height > m_tile.height()) {
                ++m_cutRequests;
            }
            // What the request leaves out comes filled in with what the window has.
            configure(request->window, request->x, request->y, request->width, request->height);
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    xcb_flush(m_connection);
}

// The place asked, and the size asked within the tile. The client hears what it got from a synthetic notice too, as a
// manager must tell it when the request changed nothing.
void TilingWindowManager::configure(unsigned window, int x, int y, int width, int height) {
    const auto granted = [](int side, int tile) { return static_cast<uint32_t>(std::clamp(side, 1, tile)); };
    const uint32_t geometry[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), granted(width, m_tile.width()),
                                 granted(height, m_tile.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_configure_notify_event_t notice;
    std::memset(&notice, 0, sizeof notice);
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = window;
    notice.window = window;
    notice.above_sibling = XCB_NONE;
    notice.x = static_cast<int16_t>(x);
    notice.y = static_cast<int16_t>(y);
    notice.width = static_cast<uint16_t>(geometry[2]);
    notice.height = static_cast<uint16_t>(geometry[3]);
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
}
