#include "Application/PointerProgramTest.h"

#include <QImage>
#include <algorithm>

namespace {

using PointerDragTest = PointerProgramTest;

TEST_F(PointerDragTest, TheWindowCarriesItsIconAndDraggingTheSecondRowAboveTheFirstStoresTheNewOrder) {
    const auto config = seededConfiguration(3);
    ASSERT_NO_FATAL_FAILURE(launch(config));
    const QString window = desktop().waitForWindow(QStringLiteral("Quillory"));
    // The window carries the program's icon for the title bar and task list.
    EXPECT_TRUE(desktop()
                    .run({QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")}, QStringLiteral("xprop"))
                    .startsWith("_NET_WM_ICON(CARDINAL) = "));
    ASSERT_NO_FATAL_FAILURE(openActivities(false));
    const ListPlaces at = listPlaces(0);
    const QPoint second = onScreen(at.rows[1].center());
    const QPoint first = onScreen(at.rows[0].center());

    // Press the second row, travel past the drag threshold and on, in small steps, to the first row, and let go there.
    QStringList drag{"mousemove", "--sync", QString::number(second.x()), QString::number(second.y()), "mousedown", "1"};
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        const QPoint point = second + (first - second) * step / steps + QPoint(0, step == 1 ? 6 : 0);
        drag << "mousemove"
             << "--sync" << QString::number(point.x()) << QString::number(point.y());
    }
    drag << "mousemove"
         << "--sync" << QString::number(first.x() + 3) << QString::number(first.y());
    desktop().run(drag);
    // Let go once the drag lies over the first row.
    ASSERT_TRUE(waitForDropTarget(onScreen(at.rows[0]))) << "the drag never came over the first row";
    desktop().release();

    const std::vector<std::string> expected{"Activity 2", "Activity 1", "Activity 3"};
    const bool stored = runEventLoopUntil(
        [&] { return program().state() != QProcess::Running || storedOrder(config.storeURL) == expected; });
    EXPECT_EQ(program().state(), QProcess::Running) << "the program ended during the drag: " << programAccount();
    EXPECT_TRUE(stored);
    EXPECT_EQ(storedOrder(config.storeURL), expected);
}

// A drag held still near the list's edge, or beyond it, scrolls the list on to its end; let go on the row then in
// view, the dragged activity takes that row's place.
TEST_F(PointerDragTest, ADragRestingNearOrBeyondTheListsEdgeScrollsTheListToItsEnd) {
    struct Case {
        const char* name;
        bool upwards;
        // Where the pointer rests, from the viewport's top edge (upwards) or the window's bottom edge (downwards).
        int rest;
    };
    const Case cases[] = {
        {"inside the top margin", true, 8},
        {"above the list, over the page's header", true, -40},
        {"below the window", false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = seededConfiguration(16, c.name);
        ASSERT_NO_FATAL_FAILURE(launch(config));
        ASSERT_NO_FATAL_FAILURE(openActivities());
        const ListPlaces top = listPlaces(0);
        const ListPlaces end = listPlaces();
        const QRect viewport = onScreen(top.viewport);
        if (c.upwards) {
            desktop().moveTo(viewport.center());
            desktop().wheel(40);
            ASSERT_TRUE(waitForListAt(viewport, false));
        }
        const QPoint from = onScreen((c.upwards ? end.rows.back() : top.rows.front()).center());
        const QPoint rest(from.x(), c.upwards ? viewport.top() + c.rest : frame().bottom() + c.rest);
        const QRect targetRow = onScreen(c.upwards ? top.rows.front() : end.rows.back());
        const QPoint target = targetRow.center();

        desktop().moveTo(from);
        desktop().press();
        for (int step = 1; step <= 8; ++step) {
            desktop().moveTo(from + (rest - from) * step / 8 + QPoint(step == 1 ? 6 : 0, 0));
        }
        ASSERT_TRUE(waitForListAt(viewport, c.upwards)) << "the list stopped short of its end";
        for (int step = 1; step <= 4; ++step) {
            desktop().moveTo(rest + (target - rest) * step / 4);
        }
        ASSERT_TRUE(waitForDropTarget(targetRow)) << "the drag never came over the row in view";
        desktop().release();

        std::vector<std::string> expected;
        for (int dragNumber = 1; dragNumber <= 16; ++dragNumber) {
            expected.push_back("Activity " + std::to_string(dragNumber));
        }
        if (c.upwards) {
            std::rotate(expected.begin(), expected.end() - 1, expected.end());
        } else {
            std::rotate(expected.begin(), expected.begin() + 1, expected.end());
        }
        EXPECT_TRUE(runEventLoopUntil([&] { return storedOrder(config.storeURL) == expected; }));
        EXPECT_EQ(program().state(), QProcess::Running) << "the program ended during the drag: " << programAccount();
    }
}

// Let go at rest once the list has scrolled to its top, the drag lies over the list's top margin and no row: nothing
// moves, whichever row it last passed over.
TEST_F(PointerDragTest, ADragLetGoAtRestAfterTheListScrolledDropsOnlyOnWhatLiesUnderThePointer) {
    const auto config = seededConfiguration(16);
    ASSERT_NO_FATAL_FAILURE(launch(config));
    ASSERT_NO_FATAL_FAILURE(openActivities());
    const ListPlaces top = listPlaces(0);
    const ListPlaces end = listPlaces();
    const QRect viewport = onScreen(top.viewport);
    desktop().moveTo(viewport.center());
    desktop().wheel(40);
    ASSERT_TRUE(waitForListAt(viewport, false));
    const QPoint from = onScreen(end.rows.back().center());
    const QPoint rest(from.x(), viewport.top() + 8);
    desktop().moveTo(from);
    desktop().press();
    for (int step = 1; step <= 8; ++step) {
        desktop().moveTo(from + (rest - from) * step / 8 + QPoint(step == 1 ? 6 : 0, 0));
    }
    ASSERT_TRUE(waitForListAt(viewport, true));
    desktop().release();

    // Then the second row onto the first: the order shows what the first drag did before it. The press waits until
    // the first drag has ended (no row shows the pointer's hover during a drag) and the pointer rests on the second
    // row; a press the program took while it was still ending the first drag would start none.
    const QPoint second = onScreen(top.rows[1].center());
    const QPoint first = onScreen(top.rows[0].center());
    desktop().moveTo(second);
    ASSERT_TRUE(waitForDeleteButtonOnlyOn(deleteColumn(top), onScreen(top.rows[1])))
        << "the first drag never ended under the pointer";
    desktop().press();
    for (int step = 1; step <= 4; ++step) {
        desktop().moveTo(second + (first - second) * step / 4 + QPoint(step == 1 ? 6 : 0, 0));
    }
    ASSERT_TRUE(waitForDropTarget(onScreen(top.rows[0]))) << "the second drag never came over the first row";
    desktop().release();
    std::vector<std::string> expected;
    for (int dragNumber = 1; dragNumber <= 16; ++dragNumber) {
        expected.push_back("Activity " + std::to_string(dragNumber));
    }
    std::swap(expected[0], expected[1]);
    EXPECT_TRUE(runEventLoopUntil([&] { return storedOrder(config.storeURL) == expected; }));
    EXPECT_EQ(storedOrder(config.storeURL), expected);
}

} // namespace
