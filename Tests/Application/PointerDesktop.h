#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string>

class ProgramRun;
struct xcb_connection_t;

// An X server of the test's own (Xvfb) with a window manager (openbox), a person's pointer, wheel and keys on it
// (XTest, through xdotool), and what its screen shows read back as pixels. Every process it starts it stops, by its
// process. The server's and the manager's standard error go into files, which never fill and hold them.
class PointerDesktop {
public:
    // Starts the server with a screen of `screen` pixels and the window manager, and waits until the manager has taken
    // the screen and answers requests; without the manager, a test brings one of its own.
    explicit PointerDesktop(bool withWindowManager = true, QSize screen = QSize(1920, 1080));
    ~PointerDesktop();
    PointerDesktop(const PointerDesktop&) = delete;
    PointerDesktop& operator=(const PointerDesktop&) = delete;

    // Empty when the server did not start or the manager never came.
    QString failure() const { return m_failure; }
    const QString& display() const { return m_display; }
    // The X server's process.
    qint64 serverProcessId() const { return m_server.processId(); }

    // Ends the X server at once (SIGKILL), as a display that goes away ends.
    void endServer();

    // Sets up `program` to show its window here, as a person's start does.
    void prepare(ProgramRun& program) const;
    // Runs an X client (xdotool unless named) on this display to its end, or for `bound` at most; its standard output.
    // A client that did not start or end in time is kept for `account`.
    QString run(const QStringList& arguments, const QString& client = QStringLiteral("xdotool"),
                std::chrono::milliseconds bound = std::chrono::seconds(60)) const;

    // The window titled `title` once it is shown; empty when none comes.
    QString waitForWindow(const QString& title) const;
    // For a failure's message: whether the server and the manager still run (or how they ended) and what they wrote
    // on standard error, the X clients that did not start or end, which window manager holds the screen, and each
    // window titled `title`, shown or not, and whether the manager holds it; where one is not shown, whether the
    // manager answers a request, and the windows again once it has.
    std::string account(const QString& title = QStringLiteral("Quillory"));
    // Where the window's content lies on the screen.
    QRect contentFrame(const QString& window) const;

    // The pointer and the wheel, each step done once the server has it.
    void moveTo(QPoint point) const;
    void click(QPoint point) const;
    void press() const;
    void release() const;
    // Wheel clicks, downwards (the content moves up) when positive.
    void wheel(int clicks) const;
    // Keys by their X names ("Tab", "Return", "KP_Enter") or text typed.
    void key(const QString& name) const;
    void type(const QString& text) const;
    // Gives the keyboard a key of its own for each character of `text` it has none for, so that typing the text
    // presses one key per character. Without it xdotool remaps a spare key for each such character in turn, and a
    // busy program that reads the keyboard's map late takes a character for the next one's.
    void addKeys(const QString& text) const;

    // The screen (or a part of it) as it shows now.
    QImage grab(QRect area = QRect()) const;
    // Grabs until `holds` is true of the picture, or the bound passes; the last picture is kept in `last`.
    bool waitForPicture(const std::function<bool(const QImage&)>& holds, QRect area, QImage* last = nullptr) const;

private:
    void stop(QProcess& process) const;
    // Whether the window manager answers a request within `bound`: its event loop serves the display.
    bool managerAnswers(std::chrono::milliseconds bound) const;
    // Each window titled `title`, and whether all of them show.
    std::string windowsAccount(const QString& title, bool& allShown) const;
    // A window: whether it shows (`shown`), where, and whether the manager holds it, let it go or never took it.
    std::string windowAccount(const QString& window, bool& shown) const;
    std::string troubleAccount() const;

    QTemporaryDir m_logs;
    mutable QStringList m_clientTrouble;
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
    QString m_failure;
    xcb_connection_t* m_connection = nullptr;
};
