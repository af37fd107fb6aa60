#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Shell/CalendarActivityLine.h"
#include "Views/Shell/CalendarDayCell.h"
#include "Views/Shell/CalendarHomeView.h"
#include "Views/Shell/CalendarMonthView.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>

namespace {

namespace Id = AccessibilityIdentifiers;

QString dayIdentifier(std::int64_t year, std::int64_t month, std::int64_t day) {
    return QStringLiteral("calendar-day:none:%1:%2:%3:ordinary").arg(year).arg(month).arg(day);
}

class CalendarMonthViewTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    AccessibilityElement day(std::int64_t year, std::int64_t month, std::int64_t dayNumber) {
        return element(dayIdentifier(year, month, dayNumber).toStdString());
    }

    VisibleCalendarDay visibleDay(const CalendarDate& date) {
        for (const auto& candidate : runtime().calendarMonth().days) {
            if (candidate.date == date) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no such day";
        return {};
    }

    static bool focusSettable(const AccessibilityElement& element) {
        bool settable = false;
        element.isAttributeSettable(AccessibilityAttribute::focused, settable);
        return settable;
    }
};

TEST_F(CalendarMonthViewTest, SpacingPaddingsAndCellHeightFollowTheRoom) {
    struct Case {
        QSizeF size;
        bool fullScreen;
        double spacing;
        double horizontalPadding;
        double verticalPadding;
    };
    for (const Case& item : {
             Case{{1360, 684}, false, 12, 36, 20},
             Case{{1360, 683}, false, 10, 36, 20},
             Case{{1360, 583}, false, 10, 36, 10},
             Case{{1360, 699}, true, 10, 36, 28},
             Case{{1360, 599}, true, 10, 36, 18},
             Case{{1023, 700}, false, 12, 28, 20},
             Case{{1024, 700}, false, 12, 36, 20},
         }) {
        const auto metrics = CalendarMonthView::metrics(item.size, item.fullScreen);
        EXPECT_EQ(metrics.spacing, item.spacing) << item.size.height();
        EXPECT_EQ(metrics.horizontalPadding, item.horizontalPadding) << item.size.width();
        EXPECT_EQ(metrics.verticalPadding, item.verticalPadding) << item.size.height();
        EXPECT_EQ(metrics.cellHeight, (item.size.height() - 2 * item.verticalPadding - 16 - 12 - 5 * item.spacing) / 6);
    }
    EXPECT_EQ(CalendarMonthView::metrics({1360, 90}, false).cellHeight, 0);
}

TEST_F(CalendarMonthViewTest, WeekendColumnsFollowTheFirstWeekday) {
    const QColor weekend = QColor(0xB1, 0x8F, 0x99);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(CalendarMonthView::weekdayColor(2, column) == weekend, column == 5 || column == 6) << column;
        EXPECT_EQ(CalendarMonthView::weekdayColor(1, column) == weekend, column == 0 || column == 6) << column;
    }
}

TEST_F(CalendarMonthViewTest, EachKindOfDayIsItsOwnKindOfElement) {
    show(configuration(gregorianDay(2026, 9, 14)));

    const AccessibilityElement openable = day(2026, 9, 3);
    EXPECT_EQ(openable.role(), AccessibilityRole::button);
    EXPECT_EQ(label(openable), QStringLiteral("Date, ") +
                                   QString::fromStdString(visibleDay(gregorianDay(2026, 9, 3)).accessibilityLabel));
    EXPECT_TRUE(hasPress(openable));
    EXPECT_TRUE(focusSettable(openable));

    EXPECT_TRUE(label(day(2026, 9, 14)).endsWith(QStringLiteral(", today")));

    const AccessibilityElement future = day(2026, 9, 20);
    EXPECT_EQ(future.role(), AccessibilityRole::staticText);
    EXPECT_TRUE(label(future).startsWith(QStringLiteral("Date, ")));
    EXPECT_TRUE(future.actionNames().isEmpty());
    EXPECT_FALSE(focusSettable(future));
    EXPECT_EQ(future.attribute(AccessibilityAttribute::enabled).code, AccessibilityResult::attributeUnsupported);
    EXPECT_EQ(future.performAction(AccessibilityAction::press), AccessibilityResult::actionUnsupported);
    // To Linux readers, which keep the role they read first, every day is a button: a later one unavailable.
    EXPECT_EQ(future.interface()->role(), QAccessible::Button);
    EXPECT_TRUE(future.interface()->state().disabled);
    EXPECT_EQ(openable.interface()->role(), QAccessible::Button);
    EXPECT_FALSE(openable.interface()->state().disabled);

    const AccessibilityElement adjacent = day(2026, 8, 30);
    EXPECT_EQ(adjacent.role(), AccessibilityRole::button);
    EXPECT_TRUE(label(adjacent).endsWith(QStringLiteral(", adjacent month")));
    EXPECT_TRUE(hasPress(adjacent));
    EXPECT_FALSE(focusSettable(adjacent));

    // Cells cover their grid places: 1360 × 780 windowed leaves the grid 676 high.
    const auto metrics = CalendarMonthView::metrics({1360, 676}, false);
    EXPECT_EQ(metrics.cellHeight, 93);
    const QRectF content = frame(Id::primaryContent);
    EXPECT_EQ(content, QRectF(0, 104, 1360, 676));
    const QRectF first = frame(adjacent).translated(-content.topLeft());
    EXPECT_NEAR(first.left(), metrics.cell(0).left(), 0.5);
    EXPECT_NEAR(first.top(), metrics.cell(0).top(), 0.5);
    EXPECT_NEAR(first.width(), metrics.cell(0).width(), 1);
    EXPECT_NEAR(first.height(), 93, 0.5);
}

TEST_F(CalendarMonthViewTest, AFutureDayDoesNothingAndAnAdjacentDayShowsItsMonth) {
    show(configuration(gregorianDay(2026, 9, 14)));
    auto* monthView = root().primaryShell()->calendarPage()->monthView();

    press(dayIdentifier(2026, 9, 3).toStdString());
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 9, 3));
    EXPECT_EQ(monthView->highlightedDate(), gregorianDay(2026, 9, 3));

    // Closing leaves the day highlighted and gives it the keyboard focus back.
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().selectedCalendarDate());
    EXPECT_EQ(monthView->highlightedDate(), gregorianDay(2026, 9, 3));
    EXPECT_EQ(monthView->focusedDate(), gregorianDay(2026, 9, 3));
    EXPECT_EQ(*day(2026, 9, 3).attribute(AccessibilityAttribute::focused).as<double>(), 1.0);

    // A later day: no press at all, and a click does nothing.
    for (CalendarDayCell* cell : monthView->cells()) {
        if (cell->day().date == gregorianDay(2026, 9, 20)) {
            cell->click();
        }
    }
    settle();
    EXPECT_FALSE(runtime().selectedCalendarDate());

    press(dayIdentifier(2026, 8, 30).toStdString());
    EXPECT_EQ(runtime().selectedMonth().month, 8);
    EXPECT_FALSE(runtime().selectedCalendarDate());
    EXPECT_FALSE(monthView->highlightedDate());
}

TEST_F(CalendarMonthViewTest, OnlyADayThatOpensTheInspectorLiftsUnderThePointer) {
    show(configuration(gregorianDay(2026, 9, 14)));
    auto* monthView = root().primaryShell()->calendarPage()->monthView();
    const auto cellOn = [monthView](const CalendarDate& date) -> CalendarDayCell* {
        for (CalendarDayCell* cell : monthView->cells()) {
            if (cell->day().date == date) {
                return cell;
            }
        }
        return nullptr;
    };
    const struct {
        int day;
        bool lifts;
    } cases[] = {{14, true}, {20, false}, {3, true}, {30, false}};
    for (const auto& item : cases) {
        CalendarDayCell* cell = cellOn(gregorianDay(2026, 9, item.day));
        ASSERT_NE(cell, nullptr) << item.day;
        movePointerTo(frame(day(2026, 9, item.day)).center());
        EXPECT_EQ(cell->isLifted(), item.lifts) << item.day;
    }
}

// A layer closing under a pointer that does not move leaves the day under the pointer lifted, as a move would.
TEST_F(CalendarMonthViewTest, ADayUnderAStillPointerLiftsOnceTheLayerOverItCloses) {
    show(configuration(gregorianDay(2026, 9, 14)));
    auto* monthView = root().primaryShell()->calendarPage()->monthView();
    CalendarDayCell* cell = nullptr;
    for (CalendarDayCell* candidate : monthView->cells()) {
        if (candidate->day().date == gregorianDay(2026, 9, 6)) {
            cell = candidate;
        }
    }
    ASSERT_NE(cell, nullptr);
    const QPointF place = frame(day(2026, 9, 6)).center();
    press(dayIdentifier(2026, 9, 14).toStdString());
    ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorBackdrop).has_value(); }));
    movePointerTo(place);
    EXPECT_FALSE(cell->isLifted());

    ASSERT_TRUE(pressEscape());
    EXPECT_TRUE(waitFor([&] { return !find(Id::dateInspectorBackdrop).has_value() && cell->isLifted(); }));
}

TEST_F(CalendarMonthViewTest, BarsAndOverflowMarksAreElementsWithTheirOwnFramesAtBothHeights) {
    const auto config = configuration(gregorianDay(2026, 9, 14));
    seed(config, [](LocalPersistence& store) {
        for (int number = 1; number <= 6; ++number) {
            addActivity(store, number, gregorianDay(2026, 9, 1));
            record(store, number, gregorianDay(2026, 9, 3),
                   number == 2 ? CompletionLevel::partial : CompletionLevel::complete);
        }
    });
    show(config);
    const VisibleCalendarDay full = visibleDay(gregorianDay(2026, 9, 3));
    ASSERT_EQ(full.activityLines.size(), 6u);
    // The day tells a screen reader what it records; that is no help, nor a label a search finds the day by.
    const AccessibilityElement recorded = day(2026, 9, 3);
    EXPECT_EQ(recorded.labels(), QStringList{label(recorded)});
    EXPECT_TRUE(recorded.interface()->text(QAccessible::Description).contains(QStringLiteral("Activity 2")));

    struct Case {
        bool fullScreen;
        std::size_t lines;
        bool overflow;
        double barHeight;
        double columnWidth;
        double bottomPadding;
    };
    // Windowed: cells 93 high and 175.43 wide, so a grid as wide as the content (143.43) in two columns.
    // Full screen on 1920 × 1080: cells 130.5 high and 253.71 wide, the grid at its 160 points.
    const double s = (93.0 - 70) / 56;
    for (const Case& item : {Case{false, 3, true, 8, ((1288.0 - 60) / 7 - 32 - 6) / 2, 16 + 4 * s},
                             Case{true, 6, false, 10, (160.0 - 6) / 2, 20}}) {
        if (item.fullScreen) {
            showFullScreen();
        }
        const QRectF cell = frame(day(2026, 9, 3));
        const VisibleCalendarDay shown = full.presented(item.fullScreen);
        ASSERT_EQ(shown.activityLines.size(), item.lines);
        for (std::size_t index = 0; index < shown.activityLines.size(); ++index) {
            const VisibleActivityLine& line = shown.activityLines[index];
            const AccessibilityElement bar = element(line.accessibilityIdentifier);
            EXPECT_EQ(label(bar), QString::fromStdString(line.accessibilityLabel));
            const QRectF barFrame = frame(bar);
            EXPECT_NEAR(barFrame.height(), item.barHeight, 1e-9);
            EXPECT_NEAR(barFrame.width(), item.columnWidth * line.lengthFraction, 1e-6) << index;
        }
        const QRectF first = frame(element(shown.activityLines[0].accessibilityIdentifier));
        const QRectF second = frame(element(shown.activityLines[1].accessibilityIdentifier));
        EXPECT_NEAR(second.left() - first.left(), item.columnWidth + 6, 1e-6);
        EXPECT_NEAR(first.center().x() + item.columnWidth / 2 + 3, cell.center().x(), 0.51);
        EXPECT_EQ(find(full.presented(false).overflowAccessibilityIdentifier.value_or("")).has_value(), item.overflow);
        if (item.overflow) {
            const AccessibilityElement mark = element(*shown.overflowAccessibilityIdentifier);
            EXPECT_EQ(mark.labels(),
                      (QStringList{QString::fromStdString(*shown.overflowAccessibilityLabel), QStringLiteral("+3")}));
            const QRectF markFrame = frame(mark);
            EXPECT_NEAR(markFrame.height(), item.barHeight, 1e-9);
            EXPECT_NEAR(markFrame.bottom(), cell.bottom() - item.bottomPadding, 0.51);
        } else {
            const QRectF last = frame(element(shown.activityLines.back().accessibilityIdentifier));
            EXPECT_NEAR(last.bottom(), cell.bottom() - item.bottomPadding, 0.51);
        }
    }
}

TEST_F(CalendarMonthViewTest, BarHeightScalesWithTheCellAndItsLines) {
    const auto dayWith = [](std::size_t lines, bool overflow) {
        VisibleCalendarDay day;
        day.activityLines.resize(lines);
        if (overflow) {
            day.overflowLabel = "+2";
            day.overflowAccessibilityLabel = "+2, more";
            day.overflowAccessibilityIdentifier = "calendar-overflow:x";
        }
        return day;
    };
    struct Case {
        double cellHeight;
        std::size_t lines;
        bool overflow;
        bool fullScreen;
        double barHeight;
    };
    for (const Case& item :
         {Case{60, 4, false, false, 4}, Case{70, 4, false, false, 8}, Case{70, 1, false, false, 8},
          Case{98, 3, false, false, 8}, Case{110, 7, true, true, 53.0 / 7}, Case{126, 8, false, true, 10}}) {
        EXPECT_NEAR(CalendarDayCell::barHeight(dayWith(item.lines, item.overflow), item.cellHeight, item.fullScreen),
                    item.barHeight, 1e-9)
            << item.cellHeight << " high, " << item.lines << " lines";
    }

    // A cell 98 high: s = 0.5, a 27-point badge 12 from the top.
    const auto windowed = CalendarDayCell::layout(dayWith(3, false), 150, 98, false);
    EXPECT_EQ(windowed.badge, QRectF(16, 12, 27, 27));
    EXPECT_EQ(windowed.columns, 2);
    EXPECT_NEAR(windowed.lineTracks.back().bottom(), 98 - 18, 1e-9);
    // One line in a window takes the whole grid; in full screen it keeps to one of two columns.
    EXPECT_EQ(CalendarDayCell::layout(dayWith(1, false), 150, 70, false).lineTracks.front().width(), 150 - 32);
    EXPECT_EQ(CalendarDayCell::layout(dayWith(1, false), 150, 70, true).lineTracks.front().width(),
              (150 - 32 - 6) / 2.0);
    // No lines, no grid.
    EXPECT_TRUE(CalendarDayCell::layout(dayWith(0, false), 150, 98, false).lineTracks.empty());
}

// Cards are drawn from pictures kept between paints: each change of a card's look shows at the next paint, and a
// card back in an earlier state looks exactly as it did then.
TEST_F(CalendarMonthViewTest, ACardShowsEveryChangeOfItsLookAndComesBackToItsEarlierPicture) {
    auto config = configuration(gregorianDay(2026, 9, 14));
    // The layer goes at once, and nothing under the pointer waits for it.
    config.reduceMotionOverride = true;
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
    show(config);
    auto* monthView = root().primaryShell()->calendarPage()->monthView();
    const auto cellOn = [monthView](int dayNumber) -> CalendarDayCell* {
        for (CalendarDayCell* cell : monthView->cells()) {
            if (cell->day().date == gregorianDay(2026, 9, dayNumber)) {
                return cell;
            }
        }
        return nullptr;
    };
    CalendarDayCell* cell = cellOn(10);
    CalendarDayCell* next = cellOn(11);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(next, nullptr);
    const QRect area = cell->geometry() | next->geometry();
    const auto picture = [&] { return monthView->grab(area).toImage(); };
    const auto openAndClose = [&](const std::function<void()>& change) {
        runtime().activateCalendarDate(gregorianDay(2026, 9, 10));
        change();
        runtime().closeDateInspector();
    };
    // A day closed last stays marked and takes the focus back.
    openAndClose([] {});
    ASSERT_TRUE(waitFor([&] { return cell->hasFocus() && cell->isSelected(); }));
    const QImage plain = picture();

    const struct {
        const char* change;
        std::function<void()> apply;
        std::function<void()> undo;
    } changes[] = {
        {"recorded", [&] { openAndClose([&] { runtime().setCompletionLevel(CompletionLevel::complete, testID(1)); }); },
         [&] { openAndClose([&] { runtime().clearActivityRecord(testID(1)); }); }},
        {"focus on the next day", [&] { next->setFocus(Qt::TabFocusReason); },
         [&] { cell->setFocus(Qt::TabFocusReason); }},
        {"lifted under the pointer", [&] { movePointerTo(frame(day(2026, 9, 11)).center()); },
         [&] { movePointerTo(QPointF(2, 2)); }},
    };
    for (const auto& item : changes) {
        SCOPED_TRACE(item.change);
        item.apply();
        ASSERT_TRUE(waitFor([&] { return picture() != plain; }));
        item.undo();
        EXPECT_TRUE(waitFor([&] { return picture() == plain; }));
    }
}

// A card's picture is kept for its look and size: a window made taller, where the cards' corners no longer grow,
// shows each card to the bottom of its taller cell, and nothing of it below.
TEST_F(CalendarMonthViewTest, ACardFillsItsCellAfterTheWindowChangesOnlyItsHeight) {
    const auto config = configuration(gregorianDay(2026, 9, 14));
    show(config, QSize(1360, 1040));
    for (const int height : {1040, 1080}) {
        SCOPED_TRACE(height);
        resizeWindow(QSize(1360, height));
        const QImage picture = root().grab().toImage();
        for (int dayNumber = 1; dayNumber <= 30; ++dayNumber) {
            const QRectF cell = frame(day(2026, 9, dayNumber));
            // Both heights are tall enough for the largest corners, so only the height tells the cards apart.
            ASSERT_GE(cell.height(), 126);
            const int x = static_cast<int>(cell.center().x());
            // The card (white over the page, or tinted where the focus is) against the gap between the rows, which
            // is the page itself: some twenty levels apart over the three channels.
            const QColor inside = picture.pixelColor(x, static_cast<int>(cell.bottom()) - 3);
            const QColor below = picture.pixelColor(x, static_cast<int>(cell.bottom()) + 4);
            const int difference = std::abs(inside.red() - below.red()) + std::abs(inside.green() - below.green()) +
                                   std::abs(inside.blue() - below.blue());
            EXPECT_GE(difference, 12) << "the card of day " << dayNumber << " does not end where its cell does";
        }
    }
}

// A bar drawn from the picture kept for its look comes out as its shapes drawn in place do, at any fraction of a
// pixel and on a screen of twice the density, within the rounding of blending in a different order.
TEST(CalendarActivityLineTest, ABarFromItsKeptPictureLooksAsItsShapesDrawnInPlace) {
    for (const double scale : {1.0, 2.0}) {
        for (const QPointF place : {QPointF(10, 6), QPointF(10.3, 6.75), QPointF(11.5, 5.2)}) {
            for (const double fraction : {0.0, 0.5, 1.0}) {
                SCOPED_TRACE(testing::Message() << scale << " " << place.x() << "," << place.y() << " " << fraction);
                VisibleActivityLine line;
                line.colorHex = "#6A8DD8";
                line.lengthFraction = fraction;
                const CalendarActivityLine bar{line, 8};
                const QRectF track(place, QSizeF(63.7, 8));
                const auto drawn = [&](bool throughPicture) {
                    QImage image(QSize(90, 24) * scale, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(scale);
                    image.fill(QColor(250, 248, 245));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    throughPicture ? bar.paint(painter, track) : bar.paintShapes(painter, track);
                    return image;
                };
                // The first paint makes the picture; the second is drawn from it.
                (void)drawn(true);
                const QImage expected = drawn(false);
                const QImage actual = drawn(true);
                int worst = 0;
                for (int y = 0; y < expected.height(); ++y) {
                    for (int x = 0; x < expected.width(); ++x) {
                        const QRgb a = expected.pixel(x, y);
                        const QRgb b = actual.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                }
                EXPECT_LE(worst, 2);
            }
        }
    }
}

} // namespace
