#include "Application/PointerDesktop.h"

#include "Application/ProgramRun.h"
#include "Support/EventLoop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

QString number(int value) {
    return QString::number(value);
}

// The end of what a helper wrote: Xvfb's keyboard compiler says much at every start.
std::string tailOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "its file is missing";
    }
    const QByteArray text = file.readAll().trimmed();
    constexpr qsizetype kept = 1500;
    return text.isEmpty()        ? "nothing on standard error"
           : text.size() <= kept ? "on standard error:\n" + text.toStdString()
                                 : "ending on standard error with:\n..." + text.right(kept).toStdString();
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, empty when it has none.
std::vector<uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr),
        &std::free);
    if (reply == nullptr || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace

PointerDesktop::PointerDesktop(bool withWindowManager, QSize screen) {
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setStandardErrorFile(m_logs.filePath(QStringLiteral("server.txt")));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    m_server.start();
    // The server writes its display number once it takes connections.
    if (!m_server.waitForStarted(30000) ||
        !runEventLoopUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; }) ||
        !m_server.canReadLine()) {
        m_failure = QStringLiteral("Xvfb (package xvfb) did not start: ") + QString::fromStdString(account());
        return;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    m_connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection) != 0) {
        m_failure = QStringLiteral("no connection to the display ") + m_display;
        return;
    }
    if (!withWindowManager) {
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_manager.setProcessEnvironment(environment);
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    m_manager.setStandardOutputFile(m_logs.filePath(QStringLiteral("manager.txt")));
    m_manager.start(QStringLiteral("openbox"), {});
    // A window manager announces itself on the root window.
    if (!m_manager.waitForStarted(30000) || !runEventLoopUntil([&] {
            return run({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, QStringLiteral("xprop"))
                .contains(QLatin1String("window id"));
        })) {
        m_failure =
            QStringLiteral("openbox (package openbox) did not take the screen: ") + QString::fromStdString(account());
        return;
    }
    // Openbox names itself on the root window before its start is over. What the display sends it meanwhile (a
    // window's request to be shown) it may read into a queue of its own, which its event loop looks at only when the
    // display next sends it something: on a desktop where nothing else happens, a window mapped then never shows. Once
    // the loop has answered a request, it has emptied that queue and handles what comes as it comes.
    if (!managerAnswers(stateWaitBound)) {
        m_failure = QStringLiteral("openbox (package openbox) took the screen but never answered a request: ") +
                    QString::fromStdString(account());
    }
}

bool PointerDesktop::managerAnswers(std::chrono::milliseconds bound) const {
    if (m_connection == nullptr) {
        return false;
    }
    // Only the manager's event loop answers a request for the frame it would give a window: it sets the frame's
    // extents on the window, here one of ours that is never shown.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_window_t probe = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(m_connection, "_NET_FRAME_EXTENTS");
    // Asked again while no answer comes: a request that reached a loop asleep on its own queue wakes it only when the
    // next one comes.
    QElapsedTimer asked;
    const bool answered = runEventLoopUntil(
        [&] {
            if (!asked.isValid() || asked.hasExpired(50)) {
                xcb_send_event(m_connection, 0, root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&request));
                asked.start();
            }
            return !property(m_connection, probe, extents).empty();
        },
        bound);
    xcb_destroy_window(m_connection, probe);
    xcb_flush(m_connection);
    return answered;
}

PointerDesktop::~PointerDesktop() {
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
    stop(m_manager);
    stop(m_server);
}

void PointerDesktop::stop(QProcess& process) const {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

void PointerDesktop::endServer() {
    m_server.kill();
    m_server.waitForFinished(10000);
}

void PointerDesktop::prepare(ProgramRun& program) const {
    program.environment().insert(QStringLiteral("DISPLAY"), m_display);
    program.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // libxkbcommon-x11 copies a keymap name with strndup from a buffer that is not NUL-terminated, which is correct
    // but trips the sanitizer's strict string checks: not a fault of the program's.
    QString sanitizer = program.environment().value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty()) {
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        program.environment().insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    }
}

QString PointerDesktop::run(const QStringList& arguments, const QString& client,
                            std::chrono::milliseconds bound) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(client, arguments);
    const bool started = process.waitForStarted(30000);
    if (!started || !process.waitForFinished(static_cast<int>(bound.count()))) {
        m_clientTrouble.append(client + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                               (started ? QStringLiteral(": did not end within %1 ms").arg(bound.count())
                                        : QStringLiteral(": did not start: ") + process.errorString()));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PointerDesktop::waitForWindow(const QString& title) const {
    QString window;
    runEventLoopUntil([&] {
        window = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^") + title + QStringLiteral("$")})
                     .split('\n')
                     .value(0)
                     .trimmed();
        return !window.isEmpty();
    });
    return window;
}

std::string PointerDesktop::account(const QString& title) {
    std::string account = "the X server " + m_display.toStdString() + ": " + ProgramRun::standing(m_server) + "; " +
                          tailOf(m_logs.filePath(QStringLiteral("server.txt")));
    if (!m_manager.program().isEmpty()) {
        account += "\nthe window manager: " + ProgramRun::standing(m_manager) + "; " +
                   tailOf(m_logs.filePath(QStringLiteral("manager.txt")));
    }
    if (m_server.state() != QProcess::Running || m_connection == nullptr) {
        return account + troubleAccount();
    }
    // Asked with a short bound: a server that does not answer (stopped, or grabbed by a client that hangs) would hold
    // the message as long as the failure it tells of.
    const qsizetype before = m_clientTrouble.size();
    const QString check = run({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                              QStringLiteral("xprop"), std::chrono::seconds(10));
    if (m_clientTrouble.size() > before) {
        return account + "\nthe X server does not answer" + troubleAccount();
    }
    account += "\nthe screen's manager: " + check.trimmed().toStdString() + troubleAccount();
    bool allShown = true;
    account += windowsAccount(title, allShown);
    if (m_clientTrouble.size() > before) {
        return account + "\nthe X server stopped answering" + troubleAccount();
    }
    // A window that shows once the manager has answered waited in the manager's queue; one it still never took, while
    // its loop serves, never asked to be shown or was refused.
    if (!allShown && m_manager.state() == QProcess::Running) {
        const bool answers = managerAnswers(std::chrono::seconds(10));
        account += std::string("\nthe window manager ") +
                   (answers ? "answers a request; thereafter" : "did not answer a request within 10 s; thereafter") +
                   windowsAccount(title, allShown);
    }
    return account;
}

std::string PointerDesktop::windowsAccount(const QString& title, bool& allShown) const {
    const QStringList windows =
        run({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")},
            QStringLiteral("xdotool"), std::chrono::seconds(10))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    allShown = true;
    std::string account = "\nwindows titled \"" + title.toStdString() + "\":" + (windows.isEmpty() ? " none" : "");
    for (const QString& window : windows) {
        bool shown = false;
        account += "\n  " + windowAccount(window.trimmed(), shown);
        allShown = allShown && shown;
    }
    return account;
}

std::string PointerDesktop::troubleAccount() const {
    std::string account;
    for (const QString& trouble : m_clientTrouble) {
        account += "\nan X client: " + trouble.toStdString();
    }
    return account;
}

std::string PointerDesktop::windowAccount(const QString& window, bool& shown) const {
    const auto id = static_cast<xcb_window_t>(window.toULong());
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr),
        &std::free);
    shown = false;
    if (attributes == nullptr) {
        return window.toStdString() + ": gone";
    }
    shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const char* const states[] = {"unmapped", "mapped in an unmapped parent", "shown"};
    const QRect frame = contentFrame(window);
    std::string account = window.toStdString() + ": " +
                          (attributes->map_state <= 2 ? states[attributes->map_state] : "?") + ", " +
                          std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " at (" +
                          std::to_string(frame.x()) + ", " + std::to_string(frame.y()) + ")";
    if (attributes->override_redirect != 0) {
        return account + ", override-redirect";
    }
    if (m_manager.program().isEmpty()) {
        return account;
    }
    // The manager keeps a state on each window it holds (ICCCM), and leaves the extents of the frame it gave one
    // when it lets the window go.
    const std::vector<uint32_t> state = property(m_connection, id, atom(m_connection, "WM_STATE"));
    const char* const held[] = {"withdrawn", "normal", "?", "iconic"};
    if (!state.empty()) {
        return account + ", held by the window manager as " + (state.front() <= 3 ? held[state.front()] : "?");
    }
    return account + (property(m_connection, id, atom(m_connection, "_NET_FRAME_EXTENTS")).empty()
                          ? ", never taken by the window manager"
                          : ", let go by the window manager");
}

QRect PointerDesktop::contentFrame(const QString& window) const {
    if (m_connection == nullptr) {
        return {};
    }
    // Asked of the server: the window manager's frame around the window is not the window's.
    const auto id = static_cast<xcb_window_t>(window.toULong());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr), &std::free);
    if (geometry == nullptr) {
        return {};
    }
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, id, geometry->root, 0, 0),
                                        nullptr),
        &std::free);
    if (place == nullptr) {
        return {};
    }
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

void PointerDesktop::moveTo(QPoint point) const {
    run({QStringLiteral("mousemove"), QStringLiteral("--sync"), number(point.x()), number(point.y())});
}

void PointerDesktop::click(QPoint point) const {
    run({QStringLiteral("mousemove"), QStringLiteral("--sync"), number(point.x()), number(point.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void PointerDesktop::press() const {
    run({QStringLiteral("mousedown"), QStringLiteral("1")});
}

void PointerDesktop::release() const {
    run({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void PointerDesktop::wheel(int clicks) const {
    if (clicks == 0) {
        return;
    }
    run({QStringLiteral("click"), QStringLiteral("--repeat"), number(std::abs(clicks)),
         clicks > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

void PointerDesktop::key(const QString& name) const {
    run({QStringLiteral("key"), name});
}

void PointerDesktop::type(const QString& text) const {
    run({QStringLiteral("type"), text});
}

void PointerDesktop::addKeys(const QString& text) const {
    if (m_connection == nullptr) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr),
        &std::free);
    if (mapping == nullptr) {
        return;
    }
    const int perKey = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    std::vector<xcb_keysym_t> wanted;
    for (const char32_t character : text.toUcs4()) {
        // X names a character beyond Latin-1 by its scalar value above 0x1000000.
        const xcb_keysym_t keysym = character < 0x100 ? character : 0x1000000 + character;
        const bool mapped = std::find(keysyms, keysyms + count * perKey, keysym) != keysyms + count * perKey ||
                            std::find(wanted.begin(), wanted.end(), keysym) != wanted.end();
        if (!mapped) {
            wanted.push_back(keysym);
        }
    }
    auto next = wanted.begin();
    for (int key = 0; key < count && next != wanted.end(); ++key) {
        const xcb_keysym_t* own = keysyms + key * perKey;
        if (std::any_of(own, own + perKey, [](xcb_keysym_t keysym) { return keysym != 0; })) {
            continue;
        }
        // Two characters a key, the second with Shift: the keyboard has few keys to spare.
        std::vector<xcb_keysym_t> entry(static_cast<std::size_t>(perKey), 0);
        const auto taken = std::min<std::ptrdiff_t>(std::min(perKey, 2), wanted.end() - next);
        std::copy(next, next + taken, entry.begin());
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_connection, xcb_change_keyboard_mapping_checked(
                                                m_connection, 1, static_cast<xcb_keycode_t>(first + key),
                                                static_cast<uint8_t>(perKey), entry.data())),
            &std::free);
        if (error == nullptr) {
            next += taken;
        }
    }
}

QImage PointerDesktop::grab(QRect area) const {
    if (m_connection == nullptr) {
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    area = area.isNull() ? whole : area.intersected(whole);
    if (area.isEmpty()) {
        return {};
    }
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
        static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0U);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
    // The server's 24-bit screen keeps a pixel in 32 bits, blue first: Qt's RGB32 on this machine.
    if (reply == nullptr || reply->depth != 24 ||
        xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4) {
        return {};
    }
    QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
    QImage picture = image.copy();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            line[x] |= 0xff000000U;
        }
    }
    return picture;
}

bool PointerDesktop::waitForPicture(const std::function<bool(const QImage&)>& holds, QRect area, QImage* last) const {
    QImage picture;
    const bool held = runEventLoopUntil([&] {
        picture = grab(area);
        return !picture.isNull() && holds(picture);
    });
    if (last != nullptr) {
        *last = picture;
    }
    return held;
}
