/*
 * Drives the built program on an X display of its own and works out where to point by laying out
 * the same page a second time, inside the test process. seededConfiguration fills two like stores,
 * one for the program and one for this mirror; launch starts the program, then sizes the mirror to
 * its window. Places are measured in the mirror and turned into screen positions with onScreen,
 * and what the program did is read from grabbed pixels or from its store. Seeding comes before
 * launch, and launch before the calls that point, measure or wait.
 */
#include "Application/PointerProgramTest.h"

#include "Application/FontWarnings.h"
#include "Support/SqliteFile.h"
#include "Views/Common/PrimaryPageSwitcher.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Records/ActivityPresetManagementView.h"
#include "Views/Records/ActivityPresetRow.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

// The weights add up to 1000, so the result runs from 0 to 255; pure red gives 255 * 299 / 1000 =
// 76.
int lightness(QRgb pixel) {
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

} // namespace

void PointerProgramTest::TearDown() {
    end();
    RuntimeTest::TearDown();
}

// The order matters: the mirror's views refer to its runtime, so the window goes first, and the
// run goes before the desktop whose display it uses. m_process points into the run and is cleared
// with it. Before the first launch there is nothing to reset, which does no harm.
void PointerProgramTest::end() {
    m_mirrorWindow.reset();
    m_mirrorRuntime.reset();
    m_run.reset();
    m_process = nullptr;
    m_desktop.reset();
}

// Seeding and launch both derive the name here, so they agree on the file: "Morrowleaf1.store" is
// mirrored by "Morrowleaf1-Mirror.store".
std::filesystem::path PointerProgramTest::mirrorStore(const ApplicationConfiguration& config) const {
    return folder() / (config.storeURL.stem().string() + "-Mirror.store");
}

ApplicationConfiguration PointerProgramTest::seededConfiguration(int activities, const std::string& name) {
    auto config = configuration(gregorianDay(2026, 9, 14));
    config.reduceMotionOverride = true;
    config.storeURL = folder() / (name + ".store");
    // Copied once the other settings are made, so that the two configurations differ in their
    // store alone.
    auto mirror = config;
    mirror.storeURL = mirrorStore(config);
    for (const auto& store : {config, mirror}) {
        seed(store, [activities](LocalPersistence& persistence) {
            for (int number = 1; number <= activities; ++number) {
                addActivity(persistence, number, gregorianDay(2026, 9, 1));
            }
        });
    }
    return config;
}

// A failed assertion returns early and leaves the mirror unbuilt, so callers wrap this in
// ASSERT_NO_FATAL_FAILURE. The launch number keeps the files of several launches in one test
// apart.
void PointerProgramTest::launch(const ApplicationConfiguration& config, QSize size) {
    end();
    ++m_launches;
    const QString configurationFile =
        QString::fromStdString((folder() / ("configuration-" + std::to_string(m_launches) + ".json")).string());
    {
        // The block closes the file, and so writes it out, before the program starts and reads it.
        QFile file(configurationFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(nlohmann::json(config).dump()));
    }
    m_desktop = std::make_unique<PointerDesktop>();
    ASSERT_TRUE(m_desktop->failure().isEmpty()) << m_desktop->failure().toStdString();
    m_run = std::make_unique<ProgramRun>(
        QString::fromStdString((folder() / ("home-" + std::to_string(m_launches))).string()));
    m_desktop->prepare(*m_run);
    m_run->environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"), configurationFile);
    m_standardErrorFile =
        QString::fromStdString((folder() / ("standard-error-" + std::to_string(m_launches) + ".txt")).string());
    if (keepsStandardError) {
        FontWarnings::nameCategories(m_run->environment());
    }
    m_process = &m_run->start({}, m_standardErrorFile);
    ASSERT_EQ(m_process->state(), QProcess::Running) << m_run->account();

    const QString window = m_desktop->waitForWindow(QStringLiteral("Quillory"));
    ASSERT_FALSE(window.isEmpty()) << "the window never showed\n" << m_run->account() << "\n" << m_desktop->account();
    if (!size.isEmpty()) {
        m_desktop->run(
            {QStringLiteral("windowsize"), window, QString::number(size.width()), QString::number(size.height())});
        // The window manager applies the new size in its own time, and the frame read below must
        // be the final one.
        ASSERT_TRUE(runEventLoopUntil([&] { return m_desktop->contentFrame(window).size() == size; }))
            << "the window manager kept the window's size";
    }
    m_frame = m_desktop->contentFrame(window);

    auto mirror = config;
    mirror.storeURL = mirrorStore(config);
    m_mirrorRuntime = makeRuntime(mirror);
    m_mirrorWindow = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_mirrorWindow.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_mirrorRoot = new ApplicationRootView(*m_mirrorRuntime, m_mirrorWindow.get());
    layout->addWidget(m_mirrorRoot);
    // The same size as the program's content gives the same layout, which is what makes places
    // measured here hold there.
    m_mirrorWindow->resize(m_frame.size());
    m_mirrorWindow->show();
    runEventLoopFor(std::chrono::milliseconds(50));
}

QString PointerProgramTest::standardError() const {
    QFile file(m_standardErrorFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// In the mirror window's coordinates, not the screen's; the widget must lie inside that window.
QRect PointerProgramTest::placeOf(const QWidget* widget) const {
    return QRect(widget->mapTo(m_mirrorWindow.get(), QPoint(0, 0)), widget->size());
}

// Scrolls the mirror's list only; the program's own list must be brought to the same offset with
// the wheel. Without `scroll` it measures at the end, and the scroll bar clamps an offset beyond
// its range. Rows outside the viewport are included.
PointerProgramTest::ListPlaces PointerProgramTest::listPlaces(std::optional<int> scroll) {
    m_mirrorRuntime->select(PrimaryPage::activity);
    runEventLoopFor(std::chrono::milliseconds(20));
    const ActivityPresetManagementView* list = m_mirrorRoot->primaryShell()->activityPage()->list();
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    bar->setValue(scroll.value_or(bar->maximum()));
    runEventLoopFor(std::chrono::milliseconds(20));
    ListPlaces places;
    places.viewport = placeOf(list->scrollArea()->viewport());
    for (const ActivityPresetRow* row : list->rows()) {
        places.rows.push_back(placeOf(row));
    }
    places.addButton = placeOf(list->addButton());
    // Pixels per wheel click: 3 lines of a 20 pixel step would make 60.
    places.wheelStep = QApplication::wheelScrollLines() * bar->singleStep();
    if (!list->rows().empty()) {
        const QRect trash = placeOf(list->rows().front()->deleteButton());
        places.deleteLeft = trash.left();
        places.deleteRight = trash.right();
    }
    return places;
}

void PointerProgramTest::openActivities(bool waitForScrollBar) {
    const auto* switcher = m_mirrorWindow->findChild<PrimaryPageSwitcher*>();
    ASSERT_NE(switcher, nullptr);
    // The activities segment comes first.
    const QWidget* segment = switcher->findChildren<StyledButton*>().value(0);
    ASSERT_NE(segment, nullptr);
    m_desktop->click(onScreen(placeOf(segment).center()));
    // A short list has no scroll bar to wait for, so callers with few activities pass false.
    if (!waitForScrollBar) {
        return;
    }
    ASSERT_TRUE(waitForScrollHandle(onScreen(listPlaces(0).viewport), [](int, int) { return true; }))
        << "the activities list never showed its scroll bar";
}

std::optional<std::pair<int, int>> PointerProgramTest::scrollHandle(const QImage& picture, QRect viewport) {
    // The handle darkens the page's background by a fifth; the background a little to the left stands beside it.
    const int x = viewport.width() - 6;
    const int beside = viewport.width() - 20;
    std::optional<std::pair<int, int>> handle;
    for (int y = 0; y < picture.height() && y < viewport.height(); ++y) {
        if (lightness(picture.pixel(beside, y)) - lightness(picture.pixel(x, y)) > 25) {
            const int onScreen = viewport.top() + y;
            handle = handle ? std::pair(handle->first, onScreen) : std::pair(onScreen, onScreen);
        }
    }
    return handle;
}

bool PointerProgramTest::waitForScrollHandle(QRect viewport, const std::function<bool(int top, int bottom)>& holds) {
    return m_desktop->waitForPicture(
        [&](const QImage& picture) {
            // Without a handle `holds` is not asked, so even a condition that is always true waits
            // for the bar to appear.
            const auto handle = scrollHandle(picture, viewport);
            return handle && holds(handle->first, handle->second);
        },
        viewport);
}

bool PointerProgramTest::waitForListAt(QRect viewport, bool top) {
    return waitForScrollHandle(viewport, [&](int handleTop, int handleBottom) {
        return top ? handleTop <= viewport.top() + 4 : handleBottom >= viewport.bottom() - 4;
    });
}

// The screen lines of `area` that hold trash red, each listed once, from the top down. The
// colour's red exceeds its green by 89 and its blue by 97, so the bound of 60 leaves room for
// blended edges.
std::vector<int> PointerProgramTest::trashLines(const QImage& picture, QRect area) {
    std::vector<int> lines;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // The trash's rose red (#D37A72); no other colour in the delete buttons' column comes near it.
            if (qRed(pixel) - qGreen(pixel) > 60 && qRed(pixel) - qBlue(pixel) > 60) {
                lines.push_back(area.top() + y);
                break;
            }
        }
    }
    return lines;
}

QRect PointerProgramTest::deleteColumn(const ListPlaces& places) const {
    const QRect viewport = onScreen(places.viewport);
    // QRect's right edge is inclusive, hence the one added: 800 to 823 is 24 pixels wide.
    return QRect(onScreen(QPoint(places.deleteLeft, 0)).x(), viewport.top(), places.deleteRight - places.deleteLeft + 1,
                 viewport.height());
}

bool PointerProgramTest::waitForDeleteButtonOnlyOn(QRect column, QRect row) {
    return m_desktop->waitForPicture(
        [&](const QImage& picture) {
            const std::vector<int> lines = trashLines(picture, column);
            // An empty column must not pass, since all_of is true of no lines.
            return !lines.empty() &&
                   std::all_of(lines.begin(), lines.end(), [&](int y) { return y > row.top() && y < row.bottom(); });
        },
        column);
}

// Lines touching each other count as one, named by its uppermost pixel, so a border two pixels
// thick gives one entry. `x` is a screen position and must lie within `area`.
std::vector<int> PointerProgramTest::borderLines(const QImage& picture, QRect area, int x) {
    std::vector<int> lines;
    int previous = -2;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb pixel = picture.pixel(x - area.left(), y);
        // The border's lilac (#B7ADE0); nothing else in the column between the handle and the name comes near.
        if (qBlue(pixel) - qGreen(pixel) > 25 && qBlue(pixel) - qRed(pixel) > 15) {
            if (y != previous + 1) {
                lines.push_back(area.top() + y);
            }
            previous = y;
        }
    }
    return lines;
}

bool PointerProgramTest::waitForDropTarget(QRect row) {
    // The margin of 4 keeps borders up to 3 pixels outside the row, which the check below accepts,
    // within the grab.
    const QRect area = row.adjusted(0, -4, 0, 4);
    const int x = row.left() + 44;
    return m_desktop->waitForPicture(
        [&](const QImage& picture) {
            const std::vector<int> lines = borderLines(picture, area, x);
            return lines.size() == 2 && std::abs(lines[0] - row.top()) <= 3 && std::abs(lines[1] - row.bottom()) <= 3;
        },
        area);
}

// `area` is what the picture shows and `part` what is counted, both on the screen. A part wholly
// outside the picture counts as 0.
int PointerProgramTest::darkPixels(const QImage& picture, QRect area, QRect part) {
    const QRect inside = part.translated(-area.topLeft()).intersected(picture.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += lightness(picture.pixel(x, y)) < 110 ? 1 : 0;
        }
    }
    return count;
}

// Opened read-only, so that polling cannot change or create the store the program is using. If it
// cannot be opened or queried the list is empty, which callers waiting for an order simply ask for
// again.
std::vector<std::string> PointerProgramTest::storedOrder(const std::filesystem::path& store) {
    std::vector<std::string> names;
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, R"(SELECT "name" FROM "StoredActivityPreset" ORDER BY "sortOrder")", -1,
                           &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
    }
    // The statement goes first, as SQLite refuses to close a database with one still open. Both
    // calls accept null, and a failed open can still leave a handle to close.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return names;
}
