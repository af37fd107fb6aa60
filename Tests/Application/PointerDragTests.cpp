#include "Application/ProgramRun.h"
#include "Runtime/RuntimeTestSupport.h"
#include "Support/SqliteFile.h"
#include "Views/Common/PrimaryPageSwitcher.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Records/ActivityPresetManagementView.h"
#include "Views/Records/ActivityPresetRow.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Style/StyledButton.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>
#include <nlohmann/json.hpp>

namespace {

// The built program on a virtual display of its own (Xvfb, started and stopped by this test), driven by a synthetic
// pointer (XTest, through xdotool) as a person drives it.
class PointerDragTest : public RuntimeTest {
protected:
    void TearDown() override {
        m_program.reset();
        if (m_display.state() != QProcess::NotRunning) {
            m_display.terminate();
            if (!m_display.waitForFinished(10000)) {
                m_display.kill();
                m_display.waitForFinished(10000);
            }
        }
        RuntimeTest::TearDown();
    }

    // Starts Xvfb on a free display; its number comes on its standard output once it takes connections.
    void startDisplay() {
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        ASSERT_TRUE(m_display.waitForStarted(10000)) << "Xvfb (package xvfb) did not start";
        QByteArray output;
        while (!output.contains('\n')) {
            ASSERT_TRUE(m_display.waitForReadyRead(30000)) << "Xvfb named no display";
            output += m_display.readAllStandardOutput();
        }
        m_displayName = QStringLiteral(":") + QString::fromLatin1(output.trimmed());
    }

    // Runs xdotool (or another X client) on the display to its end and answers its output.
    QString xdotool(const QStringList& arguments, const QString& client = QStringLiteral("xdotool")) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_displayName);
        process.setProcessEnvironment(environment);
        process.start(client, arguments);
        EXPECT_TRUE(process.waitForStarted(10000)) << client.toStdString() << " did not start";
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Where a person finds the activities page's segment and the rows, in the window's coordinates: the same views
    // over the same store, laid out here at the program's window size.
    struct Places {
        QPoint activitiesSegment;
        std::vector<QPoint> rows;
    };
    Places places(const ApplicationConfiguration& config, QSize size, int count) {
        Places result;
        const auto runtime = makeRuntime(config);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* root = new ApplicationRootView(*runtime, &window);
        layout->addWidget(root);
        window.resize(size);
        window.show();
        runEventLoopFor(std::chrono::milliseconds(50));
        const auto* switcher = window.findChild<PrimaryPageSwitcher*>();
        const QWidget* segment = switcher->findChildren<StyledButton*>().value(0);
        result.activitiesSegment = segment->mapTo(&window, segment->rect().center());
        runtime->select(PrimaryPage::activity);
        runEventLoopFor(std::chrono::milliseconds(50));
        for (int number = 1; number <= count; ++number) {
            const ActivityPresetRow* row = root->primaryShell()->activityPage()->list()->row(testID(number));
            result.rows.push_back(row->mapTo(&window, row->rect().center()));
        }
        return result;
    }

    // The activities' names in their stored order, as another program reads the file.
    static std::vector<std::string> storedOrder(const std::filesystem::path& store) {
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
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return names;
    }

    QProcess m_display;
    QString m_displayName;
    std::unique_ptr<ProgramRun> m_program;
};

QString number(int value) {
    return QString::number(value);
}

TEST_F(PointerDragTest, TheWindowCarriesItsIconAndDraggingTheSecondRowAboveTheFirstStoresTheNewOrder) {
    auto config = configuration(gregorianDay(2026, 9, 14));
    config.reduceMotionOverride = true;
    // The program's store, and a copy for finding the places.
    auto mirror = config;
    mirror.storeURL = folder() / "Places.store";
    for (const auto& store : {config, mirror}) {
        seed(store, [](LocalPersistence& persistence) {
            for (int number = 1; number <= 3; ++number) {
                addActivity(persistence, number, gregorianDay(2026, 9, 1));
            }
        });
    }
    const QString configurationFile = QString::fromStdString((folder() / "configuration.json").string());
    {
        QFile file(configurationFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(nlohmann::json(config).dump()));
    }

    ASSERT_NO_FATAL_FAILURE(startDisplay());
    m_program = std::make_unique<ProgramRun>(QString::fromStdString((folder() / "home").string()));
    m_program->environment().insert(QStringLiteral("DISPLAY"), m_displayName);
    m_program->environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program->environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"), configurationFile);
    // The X keyboard library copies a keymap name with strndup from a buffer that is not NUL-terminated, which is
    // correct but trips the sanitizer's strict string checks, when there are any: not a fault of the program's.
    if (const QString sanitizer = m_program->environment().value(QStringLiteral("ASAN_OPTIONS"));
        !sanitizer.isEmpty()) {
        m_program->environment().insert(QStringLiteral("ASAN_OPTIONS"),
                                        sanitizer + QStringLiteral(":strict_string_checks=0"));
    }
    QProcess& program = m_program->start();
    ASSERT_EQ(program.state(), QProcess::Running);

    const QString window =
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quillory$"}).split('\n').value(0).trimmed();
    ASSERT_FALSE(window.isEmpty());
    // The window carries the program's icon for the title bar and task list.
    EXPECT_TRUE(
        xdotool({"-id", window, "_NET_WM_ICON"}, QStringLiteral("xprop")).startsWith("_NET_WM_ICON(CARDINAL) = "));
    const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
    const auto field = [&](const char* name) {
        const auto match = QRegularExpression(QString::fromLatin1(name) + QStringLiteral("=(-?\\d+)")).match(geometry);
        return match.captured(1).toInt();
    };
    const QPoint origin(field("X"), field("Y"));
    const Places at = places(mirror, QSize(field("WIDTH"), field("HEIGHT")), 3);
    const QPoint segment = origin + at.activitiesSegment;
    const QPoint second = origin + at.rows[1];
    const QPoint first = origin + at.rows[0];

    // To the activities page, then press the second row, travel past the drag threshold and on, in small steps,
    // to the first row, and let go there.
    xdotool({"mousemove", "--sync", number(segment.x()), number(segment.y()), "click", "1"});
    QStringList drag{"mousemove", "--sync", number(second.x()), number(second.y()), "mousedown", "1"};
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        const QPoint point = second + (first - second) * step / steps + QPoint(0, step == 1 ? 6 : 0);
        drag << "mousemove"
             << "--sync" << number(point.x()) << number(point.y());
    }
    drag << "mousemove"
         << "--sync" << number(first.x() + 3) << number(first.y()) << "mouseup"
         << "1";
    xdotool(drag);

    const std::vector<std::string> expected{"Activity 2", "Activity 1", "Activity 3"};
    const bool stored = runEventLoopUntil(
        [&] { return program.state() != QProcess::Running || storedOrder(config.storeURL) == expected; },
        std::chrono::seconds(60));
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended during the drag";
    EXPECT_TRUE(stored);
    EXPECT_EQ(storedOrder(config.storeURL), expected);
}

} // namespace
