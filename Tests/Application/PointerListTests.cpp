#include "Application/PointerProgramTest.h"

#include "Views/Records/ActivityHomeView.h"

#include <QImage>
#include <algorithm>

namespace {

// The activities list of the built program under a person's pointer, wheel and keys.
class PointerListTest : public PointerProgramTest {
protected:
    // Sixteen activities, the list shown and scrolled to its end with the wheel.
    void showScrolledToTheEnd(QSize size = QSize()) {
        ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(16), size));
        ASSERT_NO_FATAL_FAILURE(openActivities());
        end = listPlaces();
        viewport = onScreen(end.viewport);
        desktop().moveTo(onScreen(end.viewport.center()));
        desktop().wheel(40);
        ASSERT_TRUE(waitForListAt(viewport, false)) << "the wheel never brought the list to its end";
    }

    // The names' column of the list, on the screen.
    QRect names() const {
        const QRect row = onScreen(end.rows.front());
        return QRect(row.left() + 40, viewport.top(), 200, viewport.height());
    }

    // Waits until a name typed into the edited row shows in the list: undimmed text in the names' column, the
    // rest of the list under the editing veil.
    bool waitForTypedName() {
        return desktop().waitForPicture(
            [&](const QImage& picture) { return darkPixels(picture, viewport, names()) > 20; }, viewport);
    }

    // Waits until no edit is open: the page's title no longer lies under the veil.
    bool waitForNoEdit() {
        const QRect header = onScreen(QRect(0, 0, frame().width() / 3, ActivityHomeView::headerHeight));
        return desktop().waitForPicture(
            [&](const QImage& picture) { return darkPixels(picture, header, header) > 100; }, header);
    }

    ListPlaces end;
    QRect viewport;
};

// A person adds activities at the end of a long list, one after the other, each named and saved with Return: the
// list stays where it is, and each new row shows where its name is typed.
TEST_F(PointerListTest, ActivitiesAddedAtTheEndOfAListScrolledToItsEndShowWhereTheirNamesAreTyped) {
    ASSERT_NO_FATAL_FAILURE(showScrolledToTheEnd(QSize(920, 680)));
    for (const char* name : {"Walk", "Read"}) {
        SCOPED_TRACE(name);
        // Scrolled to its end, the list shows its add button in the same place however long it is.
        desktop().wheel(10);
        ASSERT_TRUE(waitForListAt(viewport, false));
        desktop().click(onScreen(end.addButton.center()));
        desktop().type(QString::fromLatin1(name));
        ASSERT_TRUE(waitForTypedName()) << "the new row's name is typed out of sight";
        desktop().key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForNoEdit());
        // Saved, the list keeps its place.
        ASSERT_TRUE(waitForScrollHandle(viewport, [&](int top, int) { return top > viewport.top() + 4; }))
            << "the list went back to its top";
    }
}

// After adding an activity (the focus then rests on the add button), a person opens the last row's editor: the list
// stays where it is, and the name typed shows in that row.
TEST_F(PointerListTest, OpeningTheLastRowsEditorAfterAnActivityWasAddedShowsWhereItsNameIsTyped) {
    ASSERT_NO_FATAL_FAILURE(showScrolledToTheEnd());
    desktop().click(onScreen(end.addButton.center()));
    desktop().type(QStringLiteral("Walk"));
    ASSERT_TRUE(waitForTypedName());
    desktop().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForNoEdit());

    // Scrolled to its end, the list shows its last row in the same place however long it is.
    desktop().moveTo(onScreen(end.viewport.center()));
    desktop().wheel(10);
    ASSERT_TRUE(waitForListAt(viewport, false));
    desktop().click(onScreen(end.rows.back().center()));
    desktop().type(QStringLiteral("y"));
    ASSERT_TRUE(waitForTypedName()) << "the last row's name is typed out of sight";
    EXPECT_TRUE(waitForListAt(viewport, false)) << "opening the editor moved the list";
}

// The wheel turned over the list with the pointer at rest: the delete button shows on the row under the pointer once
// the list has scrolled, and on no other.
TEST_F(PointerListTest, AfterTheWheelTheDeleteButtonShowsOnTheRowThatLiesUnderTheStillPointer) {
    ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(16)));
    ASSERT_NO_FATAL_FAILURE(openActivities());
    const ListPlaces top = listPlaces(0);
    viewport = onScreen(top.viewport);
    const QRect trashColumn(onScreen(QPoint(top.deleteLeft, 0)).x(), viewport.top(),
                            top.deleteRight - top.deleteLeft + 1, viewport.height());
    // Over the third row's name, then the wheel far enough that another row lies under the pointer.
    const QPoint pointer = onScreen(QPoint(top.rows[2].left() + 120, top.rows[2].center().y()));
    int clicks = 0;
    std::optional<QRect> under;
    while (!under && ++clicks <= 12) {
        if (clicks * top.wheelStep < 2 * top.rows[0].height()) {
            continue;
        }
        for (const QRect& row : listPlaces(clicks * top.wheelStep).rows) {
            if (onScreen(row).adjusted(0, 8, 0, -8).contains(pointer)) {
                under = onScreen(row);
            }
        }
    }
    ASSERT_TRUE(under) << "no turn of the wheel leaves a row under the pointer";
    const auto trashShowsOnlyIn = [&](QRect row) {
        return desktop().waitForPicture(
            [&](const QImage& picture) {
                const std::vector<int> lines = trashLines(picture, trashColumn);
                return !lines.empty() && std::all_of(lines.begin(), lines.end(),
                                                     [&](int y) { return y > row.top() && y < row.bottom(); });
            },
            trashColumn);
    };
    desktop().moveTo(pointer);
    ASSERT_TRUE(trashShowsOnlyIn(onScreen(top.rows[2]))) << "the row under the pointer shows no delete button";

    desktop().wheel(clicks);
    EXPECT_TRUE(trashShowsOnlyIn(*under)) << "the delete button stayed with the row the list scrolled away";
}

} // namespace
