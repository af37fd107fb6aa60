#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Application/PointerProgramTest.h"
#include "Platform/QtText.h"
#include "Support/EventLoop.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Statistics/StatisticsMonthSelector.h"
#include "Views/Statistics/StatisticsView.h"
#include "Views/Statistics/StatisticsYearMonthPicker.h"
#include "Views/Widgets/StyledButton.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>

namespace PointerStatisticsTests {

namespace Id = AccessibilityIdentifiers;

int lightness(QRgb pixel) {
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

// The statistics page of the built program under a person's pointer and keys.
class PointerStatisticsTest : public PointerProgramTest {
protected:
    // Where the mirror shows `widget` on the screen, once it has laid out the runtime's latest state.
    QRect place(const QWidget* widget) {
        runEventLoopFor(std::chrono::milliseconds(20));
        return onScreen(placeOf(widget));
    }

    StatisticsView& statistics() { return *mirror().statisticsView(); }

    StyledButton* modeButton(const QString& label) {
        for (StyledButton* button : statistics().findChildren<StyledButton*>()) {
            if (button->accessibleName() == label) {
                return button;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
        return nullptr;
    }

    // The pixels of the bands along the top and bottom edges of `button` (on the screen) that `counts` takes,
    // leaving out the rounded corners and the label between the bands.
    int edgePixels(QRect button, const std::function<bool(QRgb)>& counts) {
        const QImage picture = desktop().grab(button);
        int found = 0;
        for (int y = 0; y < picture.height(); ++y) {
            if (y >= 3 && y < picture.height() - 3) {
                continue;
            }
            for (int x = 12; x < picture.width() - 12; ++x) {
                found += counts(picture.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    }

    // A selected range button: white on the light track.
    static bool isSelectedFill(QRgb pixel) { return lightness(pixel) >= 250; }
    // The keyboard focus ring: the accent, half covering the light track.
    static bool isRing(QRgb pixel) {
        return lightness(pixel) < 215 && lightness(pixel) > 120 && qBlue(pixel) - qGreen(pixel) > 15;
    }
    // A selected picker cell: the accent itself.
    static bool isAccent(QRgb pixel) { return lightness(pixel) < 160 && qBlue(pixel) - qGreen(pixel) > 30; }

    bool waitForSelected(QRect button) {
        const int wanted = button.width() - 24;
        return desktop().waitForPicture([&](const QImage&) { return edgePixels(button, isSelectedFill) > wanted; },
                                        button);
    }
};

// A month chosen in the picker with the pointer, then "All time" clicked: the selector that held the focus goes, and
// the focus moves on to "Monthly" as if by Tab, but shows no ring after pointer use. The keyboard brings it back.
TEST_F(PointerStatisticsTest, TheFocusPassedOnFromTheSelectorAClickHidShowsNoRing) {
    ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(1)));
    QWidget* opener = mirrorWindow().findChild<QWidget*>(qText(Id::statisticsAction));
    ASSERT_NE(opener, nullptr);
    desktop().click(place(opener).center());
    mirrorRuntime().showStatistics();
    StyledButton* monthly = modeButton(QStringLiteral("Monthly"));
    StyledButton* allTime = modeButton(QStringLiteral("All time"));
    ASSERT_TRUE(monthly != nullptr && allTime != nullptr);
    ASSERT_TRUE(waitForSelected(place(monthly))) << "the statistics page never showed";

    desktop().click(place(statistics().monthSelector()).center());
    mirrorRuntime().showStatisticsPicker();
    ASSERT_NE(statistics().monthSelector()->picker(), nullptr);
    const QRect shown = place(statistics().monthSelector()->picker()->monthCell(9));
    const auto accentIn = [&](QRect cell) {
        const QImage picture = desktop().grab(cell);
        int found = 0;
        for (int x = 14; x < picture.width() - 14; ++x) {
            found += isAccent(picture.pixel(x, 3)) ? 1 : 0;
        }
        return found > picture.width() / 2;
    };
    ASSERT_TRUE(desktop().waitForPicture([&](const QImage&) { return accentIn(shown); }, shown))
        << "the picker never showed the month chosen";

    desktop().click(place(statistics().monthSelector()->picker()->monthCell(1)).center());
    ASSERT_NO_THROW(mirrorRuntime().selectStatisticsPickerMonth(1));
    ASSERT_TRUE(desktop().waitForPicture([&](const QImage&) { return !accentIn(shown); }, shown))
        << "the picker stayed open";

    desktop().click(place(allTime).center());
    mirrorRuntime().selectStatisticsMode(StatisticsMode::lifetime);
    ASSERT_TRUE(waitForSelected(place(allTime))) << "All time was not chosen";
    const QRect ring = place(monthly);
    EXPECT_LT(edgePixels(ring, isRing), ring.width() / 4) << "Monthly shows the keyboard focus ring";

    // The focus is on Monthly: back and forth with the keyboard, it shows.
    desktop().key(QStringLiteral("shift+Tab"));
    desktop().key(QStringLiteral("Tab"));
    EXPECT_TRUE(
        desktop().waitForPicture([&](const QImage&) { return edgePixels(ring, isRing) > ring.width() / 2; }, ring))
        << "the keyboard brought no ring to Monthly";
}

} // namespace PointerStatisticsTests
