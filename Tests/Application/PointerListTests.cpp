#include "Application/PointerProgramTest.h"

#include "Support/EventLoop.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Records/ActivityPresetRow.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The activities list of the built program under a person's pointer, wheel and keys.
class PointerListTest : public PointerProgramTest {
protected:
    // Sixteen activities in store number `store`, a case's own, the list shown at the window's smallest size.
    void openActivitiesOnAStoreOfItsOwn(int store) {
        ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(16, "Morrowleaf" + std::to_string(store)), QSize(920, 680)));
        ASSERT_NO_FATAL_FAILURE(openActivities());
    }

    // Sixteen activities, the list shown and scrolled to its end with the wheel.
    void showScrolledToTheEnd(QSize size = QSize()) {
        const ApplicationConfiguration config = seededConfiguration(16);
        storeFile = config.storeURL;
        ASSERT_NO_FATAL_FAILURE(launch(config, size));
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

    // Waits until the edited row shows whole in the viewport: its border's top and bottom, a row apart, both in it.
    bool waitForWholeEditedRow() {
        const int x = onScreen(end.rows.front()).left() + 44;
        return desktop().waitForPicture(
            [&](const QImage& picture) {
                const std::vector<int> lines = borderLines(picture, viewport, x);
                return lines.size() == 2 && std::abs(lines[1] - lines[0] - (ActivityPresetRow::rowHeight - 2)) <= 3;
            },
            viewport);
    }

    // The pointer at rest over the third row of the list at its top, and the turns of the wheel after which another
    // row lies under it.
    struct StillPointer {
        QPoint pointer;
        QRect start;
        int clicks = 0;
        QRect under;
        QRect trashColumn;
    };
    void stillPointer(StillPointer& still) {
        const ListPlaces top = listPlaces(0);
        viewport = onScreen(top.viewport);
        still.trashColumn = deleteColumn(top);
        still.start = onScreen(top.rows[2]);
        still.pointer = onScreen(QPoint(top.rows[2].left() + 120, top.rows[2].center().y()));
        std::optional<QRect> under;
        while (!under && ++still.clicks <= 12) {
            if (still.clicks * top.wheelStep < 2 * top.rows[0].height()) {
                continue;
            }
            for (const QRect& row : listPlaces(still.clicks * top.wheelStep).rows) {
                if (onScreen(row).adjusted(0, 8, 0, -8).contains(still.pointer)) {
                    under = onScreen(row);
                }
            }
        }
        ASSERT_TRUE(under) << "no turn of the wheel leaves a row under the pointer";
        still.under = *under;
    }

    ListPlaces end;
    QRect viewport;
    // The store of the program shown scrolled to its end.
    std::filesystem::path storeFile;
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

// A person adds an activity at the end of a list scrolled to its end and then the next one, without a scroll between:
// the add button stays in view below the new row, where it stands at the list's end, and a click there adds again.
TEST_F(PointerListTest, AfterAnActivityIsAddedAtTheEndOfALongListTheAddButtonStaysInView) {
    ASSERT_NO_FATAL_FAILURE(showScrolledToTheEnd(QSize(920, 680)));
    std::vector<std::string> expected = storedOrder(storeFile);
    for (const char* name : {"Walk", "Read"}) {
        SCOPED_TRACE(name);
        desktop().click(onScreen(end.addButton.center()));
        desktop().type(QString::fromLatin1(name));
        ASSERT_TRUE(waitForTypedName());
        desktop().key(QStringLiteral("Return"));
        expected.emplace_back(name);
        EXPECT_TRUE(runEventLoopUntil([&] { return storedOrder(storeFile).size() >= expected.size(); }))
            << "no activity was added";
        ASSERT_EQ(storedOrder(storeFile), expected) << "the click after the last addition missed the add button";
        ASSERT_TRUE(waitForNoEdit());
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

// A row that the viewport cuts, opened with a click on the part of it that shows, and a new row, added with a click on
// the part of the add button that shows, which comes where the viewport cuts it: the list scrolls until the edited row
// shows whole.
TEST_F(PointerListTest, ARowOpenedOrAddedWhereTheViewportCutsItIsBroughtWhollyIntoView) {
    struct Case {
        const char* name;
        bool adding;
        // Cut by the viewport's top edge, else by its bottom edge.
        bool cutAtTop;
    };
    const Case cases[] = {
        {"a row cut by the bottom edge", false, false},
        {"a row cut by the top edge", false, true},
        {"a new row, the add button cut by the bottom edge", true, false},
    };
    int stores = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_NO_FATAL_FAILURE(openActivitiesOnAStoreOfItsOwn(++stores));
        end = listPlaces(0);
        viewport = onScreen(end.viewport);
        // The first turn of the wheel after which what is clicked is cut, with enough of it showing to be clicked and
        // hidden. A new row comes 16 points above where the add button stood, 12 points taller than the button.
        const auto cutPart = [&](QRect target) {
            const QRect part = onScreen(target).intersected(viewport);
            const bool cut = item.cutAtTop ? part.top() == viewport.top() : part.bottom() == viewport.bottom();
            const int hidden = item.adding ? 40 - part.height() : target.height() - part.height();
            return cut && part.height() >= 12 && hidden >= 12 ? std::optional<QRect>(part) : std::nullopt;
        };
        int clicks = -1;
        std::optional<QRect> part;
        while (!part && ++clicks <= 20) {
            const ListPlaces places = listPlaces(clicks * end.wheelStep);
            for (const QRect& target : item.adding ? std::vector<QRect>{places.addButton} : places.rows) {
                part = part ? part : cutPart(target);
            }
        }
        ASSERT_TRUE(part) << "no turn of the wheel leaves it cut";
        desktop().moveTo(viewport.center());
        desktop().wheel(clicks);
        // The click comes to the program after the wheel's turns, once the list has scrolled.
        desktop().click(
            QPoint(item.adding ? onScreen(end.addButton).center().x() : part->left() + 120, part->center().y()));
        EXPECT_TRUE(waitForWholeEditedRow()) << "the edited row is not brought whole into view";
    }
}

// The wheel turned over the list with the pointer at rest: the delete button shows on the row under the pointer once
// the list has scrolled, and on no other.
TEST_F(PointerListTest, AfterTheWheelTheDeleteButtonShowsOnTheRowThatLiesUnderTheStillPointer) {
    ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(16)));
    ASSERT_NO_FATAL_FAILURE(openActivities());
    StillPointer still;
    ASSERT_NO_FATAL_FAILURE(stillPointer(still));
    desktop().moveTo(still.pointer);
    ASSERT_TRUE(waitForDeleteButtonOnlyOn(still.trashColumn, still.start))
        << "the row under the pointer shows no delete button";

    desktop().wheel(still.clicks);
    EXPECT_TRUE(waitForDeleteButtonOnlyOn(still.trashColumn, still.under))
        << "the delete button stayed with the row the list scrolled away";
}

// The pointer comes back over the list without a move of its own: the window minimised and shown again under it, or
// another window come up under it and gone. The window then learns where the pointer is from the wheel alone, and the
// delete button still follows the row that the wheel brings under it.
TEST_F(PointerListTest, AfterThePointerCameBackWithoutAMoveTheHoverFollowsTheWheel) {
    struct Case {
        const char* name;
        // Takes the pointer from the list and gives it back, where it was.
        std::function<void(const QString& window, const StillPointer&)> comeBack;
    };
    const auto windowState = [this](const QString& window) {
        const QString text =
            desktop().run({QStringLiteral("-id"), window, QStringLiteral("WM_STATE")}, QStringLiteral("xprop"));
        const qsizetype start = text.indexOf(QStringLiteral("window state: "));
        return start < 0 ? QString() : text.mid(start + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    const Case cases[] = {
        {"the window minimised and shown again",
         [&](const QString& window, const StillPointer&) {
             desktop().run({QStringLiteral("windowminimize"), window});
             ASSERT_TRUE(runEventLoopUntil([&] { return windowState(window) == QStringLiteral("Iconic"); }))
                 << "the window manager did not minimise the window";
             desktop().run({QStringLiteral("windowactivate"), window});
             ASSERT_TRUE(runEventLoopUntil([&] {
                 return windowState(window) == QStringLiteral("Normal") && desktop().contentFrame(window) == frame();
             })) << "the window did not come back";
         }},
        {"another window come up under the pointer and gone",
         [this](const QString&, const StillPointer& still) {
             QProcess other;
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
             environment.insert(QStringLiteral("DISPLAY"), desktop().display());
             other.setProcessEnvironment(environment);
             const QPoint corner = still.pointer - QPoint(100, 40);
             other.start(QStringLiteral("xmessage"),
                         {QStringLiteral("-geometry"), QStringLiteral("200x80+%1+%2").arg(corner.x()).arg(corner.y()),
                          QStringLiteral("A message")});
             ASSERT_FALSE(desktop().waitForWindow(QStringLiteral("xmessage")).isEmpty())
                 << "the other window never showed";
             // The pointer lies over the other window: no row of the list is under it.
             ASSERT_TRUE(desktop().waitForPicture(
                 [&](const QImage& picture) { return trashLines(picture, still.trashColumn).empty(); },
                 still.trashColumn))
                 << "the other window did not take the pointer";
             other.terminate();
             ASSERT_TRUE(other.waitForFinished(30000));
         }},
    };
    int stores = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_NO_FATAL_FAILURE(openActivitiesOnAStoreOfItsOwn(++stores));
        const QString window = desktop().waitForWindow(QStringLiteral("Quillory"));
        StillPointer still;
        ASSERT_NO_FATAL_FAILURE(stillPointer(still));
        desktop().moveTo(still.pointer);
        ASSERT_TRUE(waitForDeleteButtonOnlyOn(still.trashColumn, still.start));

        ASSERT_NO_FATAL_FAILURE(item.comeBack(window, still));
        ASSERT_TRUE(waitForDeleteButtonOnlyOn(still.trashColumn, still.start))
            << "the row under the pointer shows no delete button";
        desktop().wheel(still.clicks);
        EXPECT_TRUE(waitForDeleteButtonOnlyOn(still.trashColumn, still.under))
            << "the delete button stayed with the row the list scrolled away";
    }
}

} // namespace
