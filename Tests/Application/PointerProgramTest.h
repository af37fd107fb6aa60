#pragma once

#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "Support/RuntimeTestSupport.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ApplicationRootView;

// The built program on a desktop of the test's own (PointerDesktop), driven by a person's pointer, wheel and keys,
// and looked at as pixels. Where things lie on the screen comes from a mirror: the same views over a copy of the same
// store, laid out in this process at the program's window size.
class PointerProgramTest : public RuntimeTest {
protected:
    void TearDown() override;

    // A configuration for the program, its store (a new one for each `name`) seeded with `activities` activities
    // named "Activity 1" and on, and the mirror's store seeded alike.
    ApplicationConfiguration seededConfiguration(int activities, const std::string& name = "Morrowleaf");
    // Starts the program with `config` on a desktop of its own, its window resized to `size` unless empty, and
    // waits until the window shows; the mirror opens its copy of the store. A program started before ends first.
    void launch(const ApplicationConfiguration& config, QSize size = QSize());

    PointerDesktop& desktop() { return *m_desktop; }
    QProcess& program() { return *m_process; }
    // For a failure's message: how the program stands and what it wrote on standard error.
    std::string programAccount() const { return m_run->account(); }
    // When set before `launch`, each Qt message on the program's standard error names its category (as FontWarnings
    // reads them).
    bool keepsStandardError = false;
    // What the program has written on standard error since it was launched.
    QString standardError() const;
    // The window's content on the screen.
    QRect frame() const { return m_frame; }
    // A point or rectangle of the mirror's window, on the screen.
    QPoint onScreen(QPoint point) const { return m_frame.topLeft() + point; }
    QRect onScreen(QRect rect) const { return rect.translated(m_frame.topLeft()); }

    ApplicationRuntime& mirrorRuntime() { return *m_mirrorRuntime; }
    ApplicationRootView& mirror() { return *m_mirrorRoot; }
    QWidget& mirrorWindow() { return *m_mirrorWindow; }
    // Where `widget` of the mirror lies in its window.
    QRect placeOf(const QWidget* widget) const;

    // The activities page's list as the mirror lays it out with its list scrolled to `scroll` (its end when absent).
    struct ListPlaces {
        QRect viewport;
        std::vector<QRect> rows;
        QRect addButton;
        // Where the rows' delete buttons lie across.
        int deleteLeft = 0;
        int deleteRight = 0;
        // How far one turn of the wheel scrolls it.
        int wheelStep = 0;
    };
    ListPlaces listPlaces(std::optional<int> scroll = std::nullopt);
    // Clicks the page switcher's segment for the activities page and, for a list longer than the window, waits until
    // it shows.
    void openActivities(bool waitForScrollBar = true);

    // The overlay scroll bar's handle in `picture` of the screen area `viewport`: its top and bottom on the screen,
    // or nothing while no bar shows.
    static std::optional<std::pair<int, int>> scrollHandle(const QImage& picture, QRect viewport);
    // Waits until the handle of the bar over `viewport` (on the screen) shows, its top and bottom as `holds` says.
    bool waitForScrollHandle(QRect viewport, const std::function<bool(int top, int bottom)>& holds);
    // Waits until the bar over `viewport` shows the list scrolled to its top, or to its end.
    bool waitForListAt(QRect viewport, bool top);
    // The rows of `picture` (of the screen area `area`) in which the delete button's trash shows, on the screen.
    static std::vector<int> trashLines(const QImage& picture, QRect area);
    // The column of the rows' delete buttons down the viewport of `places`, on the screen.
    QRect deleteColumn(const ListPlaces& places) const;
    // Waits until the delete button shows on `row` (on the screen) and on no other in `column`: the pointer rests on
    // that row, and no drag is under way.
    bool waitForDeleteButtonOnlyOn(QRect column, QRect row);
    // The lines of `picture` (of the screen area `area`) where a row's border (an edited row's, a drop target's)
    // crosses the column at `x`, on the screen: its top and bottom when the row shows whole.
    static std::vector<int> borderLines(const QImage& picture, QRect area, int x);
    // Waits until `row` (on the screen) shows as a drag's drop target, its border around it: the drag is under way and
    // over that row.
    bool waitForDropTarget(QRect row);
    // Pixels of `picture` in the part `part` (screen coordinates, `picture` being of `area`) darker than a dimmed
    // text: what shows undimmed while the rest lies under the editing veil.
    static int darkPixels(const QImage& picture, QRect area, QRect part);

    // The stored order of the activities' names, as another program reads the file.
    static std::vector<std::string> storedOrder(const std::filesystem::path& store);

private:
    void end();
    std::filesystem::path mirrorStore(const ApplicationConfiguration& config) const;

    int m_launches = 0;
    QString m_standardErrorFile;
    std::unique_ptr<PointerDesktop> m_desktop;
    std::unique_ptr<ProgramRun> m_run;
    QProcess* m_process = nullptr;
    QRect m_frame;
    std::unique_ptr<ApplicationRuntime> m_mirrorRuntime;
    std::unique_ptr<QWidget> m_mirrorWindow;
    ApplicationRootView* m_mirrorRoot = nullptr;
};
