/*
 * Drives the root view of a running application window and checks what it presents for a given
 * runtime state. Tests configure and seed a store, show the window, change the runtime directly or
 * by pressing elements, and then read the result back through accessibility elements, widget state
 * or grabbed pictures. The fixture's adjustable clock and helpers bring up the states that several
 * tests share. Changes must be settled or waited for before they are read, since layers, fades and
 * repaints may finish later than the call that caused them.
 */
#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"
#include "Views/Common/ModalLayerView.h"
#include "Views/Records/DateInspectorView.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Settings/ApplicationConfirmationDialog.h"
#include "Views/Shell/CalendarHomeView.h"
#include "Views/Shell/MilestoneBanner.h"
#include "Views/Shell/SystemClockObserver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;
using Layer = ApplicationRootView::Layer;

// The largest difference of a colour channel between two pictures of one size; 255 when the sizes differ. Painting
// the same thing at another origin may round a gradient differently by one.
int largestDifference(const QImage& first, const QImage& second) {
    if (first.size() != second.size()) {
        return 255;
    }
    // Both pictures go to four bytes a pixel first, because the scan lines below are read as QRgb
    // values. This format ignores alpha, so the three colour channels alone decide the result.
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The channels are compared one by one and not summed: (10, 20, 30) against (12, 20,
            // 25) gives 5, not 7. One deviating pixel is therefore enough to raise the result for
            // the whole picture.
            largest =
                std::max({largest, std::abs(qRed(lineA[x]) - qRed(lineB[x])),
                          std::abs(qGreen(lineA[x]) - qGreen(lineB[x])), std::abs(qBlue(lineA[x]) - qBlue(lineB[x]))});
        }
    }
    return largest;
}

// Fixture for the root view tests: it fixes the clock and offers the starting states that several
// tests need. The helpers that open a window call show themselves, so a test calls one of them
// instead of show.
class ApplicationRootViewTest : public RootViewTest {
protected:
    // The clock stands at noon of the same day that september() passes as its date, so the two
    // agree until a test moves the clock.
    void SetUp() override { now = noonOf(2026, 9, 14); }

    ApplicationConfiguration september() const { return configuration(gregorianDay(2026, 9, 14)); }

    // One enabled action is enough for true, so a false result proves that both are disabled.
    // Tests use it to tell whether a layer blocks the page.
    bool isPageEnabled() { return isEnabled(element(Id::previousMonthAction)) || isEnabled(element(Id::todayAction)); }

    // With one activity, so that a deletion confirmation can be asked for.
    void showWithActivity() {
        // The same configuration goes to seed and then to show, and the activity is stored before
        // the window opens. It starts on 1 September, so the days the tests open, the 3rd and the
        // 14th, fall within its time.
        const auto config = september();
        seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
        show(config);
    }

    // Needs the activity from showWithActivity, whose test ID is 1. The request goes straight to
    // the runtime, so it also works while another layer covers the page.
    void requestDeletion() {
        runtime().requestActivityPresetDeletion(testID(1));
        settle();
    }

    // With the telemetry consent prompt up, undecided.
    void showConsentPrompt() {
        // The prompt needs both a complete disclosure and an adapter to be supplied here. The
        // assertion at the end leaves just this helper when it fails; the calling test goes on.
        ApplicationRuntime::Dependencies dependencies;
        dependencies.productTelemetryDisclosure = completeDisclosure();
        dependencies.productTelemetryAdapter = capturingAdapter();
        show(september(), QSize(1360, 780), std::move(dependencies));
        ASSERT_EQ(runtime().productTelemetryParticipation(), ProductTelemetryParticipation::undecided);
    }

    // Asks every element of the window, as Linux readers reach it, for a child out of its range (one past its last,
    // and beyond, before its first): each answers nothing.
    void askEveryElementForAChildOutOfRange(const char* shown) {
        settle();
        // The vector is both the list of visited elements and the queue: children are appended
        // while the loop advances, which walks the tree breadth first from the window.
        std::vector<QAccessibleInterface*> elements{QAccessible::queryAccessibleInterface(&window())};
        // The bound of 5000 ends the walk even if an interface keeps handing out children. The
        // loop goes by index because push_back may move the vector's storage.
        for (std::size_t next = 0; next < elements.size() && next < 5000; ++next) {
            QAccessibleInterface* element = elements[next];
            const int count = element->childCount();
            // For an element with 3 children this asks for 3, 4, the largest int, -1 and the
            // smallest int. The extremes catch range checks that overflow or that test one end
            // alone.
            for (const int index : {count, count + 1, INT_MAX, -1, INT_MIN}) {
                EXPECT_EQ(element->child(index), nullptr)
                    << shown << ": child " << index << " of " << element->childCount() << " of "
                    << element->text(QAccessible::Name).toStdString() << " ("
                    << (element->object() != nullptr ? element->object()->metaObject()->className() : "") << ")";
            }
            for (int index = 0; index < count; ++index) {
                // A null child inside the range is skipped here and not reported; this walk judges
                // the indexes outside the range.
                if (QAccessibleInterface* child = element->child(index)) {
                    elements.push_back(child);
                }
            }
        }
    }

    // The first completion of an activity, recorded through the inspector, brings the milestone banner.
    void showRecognizedMilestone() {
        // The milestone settings are added to the configuration before seeding, so the store and
        // the window are set up from the same one.
        const auto config = withMilestones(september());
        seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
        show(config);
        // The date is chosen first because setCompletionLevel takes a level and an activity but no
        // day. The inspector is closed afterwards so that its layer does not cover the page under
        // the banner.
        runtime().activateCalendarDate(gregorianDay(2026, 9, 14));
        runtime().setCompletionLevel(CompletionLevel::complete, testID(1));
        runtime().closeDateInspector();
        settle();
    }
};

// Checks the plain start: the root and the shell both fill the 1360 by 780 window, and neither
// statistics nor a banner is there.
TEST_F(ApplicationRootViewTest, TheRootCarriesTheShellAndTheWindowKeepsItsMinimumSize) {
    show(september());
    const AccessibilityElement main = element(Id::mainWindow);
    EXPECT_EQ(main.role(), AccessibilityRole::window);
    EXPECT_EQ(*main.attribute(AccessibilityAttribute::title).as<QString>(), QStringLiteral("Quillory"));
    EXPECT_EQ(main.children().front().identifier(), qText(Id::applicationRoot));
    EXPECT_EQ(frame(Id::applicationRoot), QRectF(0, 0, 1360, 780));
    EXPECT_EQ(frame(Id::primaryShell), QRectF(0, 0, 1360, 780));
    EXPECT_FALSE(find(Id::statisticsRoot));
    EXPECT_FALSE(find(Id::milestoneBanner));
    EXPECT_EQ(window().minimumSizeHint(), QSize(920, 680));
    // The request of 600 by 400 lies below the minimum in both directions, so the window has to
    // stay at 920 by 680 or more.
    resizeWindow({600, 400});
    EXPECT_GE(window().width(), 920);
    EXPECT_GE(window().height(), 680);
}

TEST_F(ApplicationRootViewTest, StatisticsTakeThePlaceOfTheShellAsOneElement) {
    auto config = september();
    // With reduced motion the change of pages need not be waited for: the shell is expected to be
    // gone right after the press.
    config.reduceMotionOverride = true;
    show(config);
    press(Id::statisticsAction);
    const AccessibilityElement statistics = element(Id::statisticsRoot);
    EXPECT_EQ(label(statistics), qText(Label::statistics));
    EXPECT_FALSE(find(Id::primaryShell));
    // The search starts at the application and not at the window, and counts matches instead of
    // taking the first, so a second element with the same identifier would fail the test.
    const auto all = AccessibilityWalk::findAll(AccessibilityElement::application(), [](const auto& element) {
        return element.identifier() == qText(Id::statisticsRoot);
    });
    EXPECT_EQ(all.size(), 1u);
    runtime().dismissStatistics();
    settle();
    EXPECT_TRUE(find(Id::primaryShell));
}

// Walks through competing layers on one window. The blur radius tells them apart: 0 for a free
// page, 3 under the date inspector, 7 under the deletion confirmation and settings.
TEST_F(ApplicationRootViewTest, TheFirstLayerThatAppliesIsTheOnlyOneAndBlocksAndBlursThePage) {
    showWithActivity();
    EXPECT_TRUE(isPageEnabled());
    EXPECT_EQ(root().primaryShell()->blurRadius(), 0);

    runtime().activateCalendarDate(gregorianDay(2026, 9, 3));
    settle();
    EXPECT_TRUE(find(Id::dateInspectorPanel));
    EXPECT_EQ(label(element(Id::dateInspectorBackdrop)), qText(Label::dateInspectorBackdrop));
    EXPECT_FALSE(isPageEnabled());
    EXPECT_EQ(root().primaryShell()->blurRadius(), 3);

    // A deletion confirmation comes first; the inspector returns when it ends.
    requestDeletion();
    // The date is still selected at this point, so two layers apply at once. modalLayer decides
    // from the runtime's state alone, and the deletion wins over the inspector.
    EXPECT_EQ(ApplicationRootView::modalLayer(runtime()), Layer::activityDeletion);
    EXPECT_TRUE(find(Id::activityDeletionDialog));
    EXPECT_FALSE(find(Id::dateInspectorPanel));
    EXPECT_EQ(root().primaryShell()->blurRadius(), 7);
    // Pressing the backdrop cancels the confirmation but leaves the selected date untouched, which
    // is why the inspector comes back without being opened again.
    press(Id::activityDeletionBackdrop);
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());
    EXPECT_TRUE(find(Id::dateInspectorPanel));

    // The selection ends at once, while the backdrop remains until the panel has slid out. The
    // page is therefore checked only after the wait.
    press(Id::dateInspectorBackdrop);
    EXPECT_FALSE(runtime().selectedCalendarDate());
    // The layer leaves with its panel sliding out.
    EXPECT_TRUE(waitFor([this] { return !find(Id::dateInspectorBackdrop); }));
    EXPECT_TRUE(isPageEnabled());
    EXPECT_EQ(root().primaryShell()->blurRadius(), 0);

    press(Id::settingsAction);
    EXPECT_TRUE(find(Id::settingsDialog));
    EXPECT_EQ(root().primaryShell()->blurRadius(), 7);
    EXPECT_FALSE(isPageEnabled());
    // The modal state belongs to the layer element, which is the backdrop's parent, so it is
    // reached by going up from the backdrop.
    const AccessibilityElement settingsLayer =
        *element(Id::settingsBackdrop).attribute(AccessibilityAttribute::parent).as<AccessibilityElement>();
    EXPECT_TRUE(settingsLayer.interface()->state().modal);
}

// A reader off by one (or any client) on any page or layer: the scroll areas of the date inspector, the activities,
// statistics, the image preview and settings' confirmations among what it asks.
TEST_F(ApplicationRootViewTest, NoElementOfAnyPageOrLayerAnswersAChildOutOfItsRange) {
    // One window serves for the whole tour. Each layer is dismissed before the next page is shown,
    // so that a layer left open does not stand in for the one being named.
    showWithActivity();
    askEveryElementForAChildOutOfRange("the calendar");
    runtime().activateCalendarDate(gregorianDay(2026, 9, 3));
    askEveryElementForAChildOutOfRange("the date inspector");
    runtime().closeDateInspector();
    runtime().select(PrimaryPage::activity);
    askEveryElementForAChildOutOfRange("the activities");
    runtime().select(PrimaryPage::calendar);
    runtime().showStatistics();
    askEveryElementForAChildOutOfRange("statistics");
    runtime().dismissStatistics();
    runtime().beginShareImagePreview(false);
    askEveryElementForAChildOutOfRange("the image preview");
    runtime().dismissShareImagePreview();
    runtime().showSettings();
    askEveryElementForAChildOutOfRange("settings");
    // Asked for while settings are still open, since this confirmation stands over the settings
    // dialog. Dismissing settings then ends the tour.
    runtime().requestHistoryClearing(HistoryClearingScope::all);
    askEveryElementForAChildOutOfRange("the clearing confirmation");
    runtime().dismissSettings();
}

TEST_F(ApplicationRootViewTest, TheConsentPromptAnswersNoChildOutOfRange) {
    // A window of its own is needed here, because the prompt depends on the dependencies given
    // when the window is shown.
    showConsentPrompt();
    askEveryElementForAChildOutOfRange("the consent prompt");
}

// Reads the dialog's content directly, so the texts and identifiers are checked as handed over by
// the root view and not as drawn.
TEST_F(ApplicationRootViewTest, TheDeletionDialogIsToldItsTextsAndIdentifiers) {
    showWithActivity();
    requestDeletion();
    auto* dialog = root().findChild<ApplicationConfirmationDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->content().title, "Delete activity?");
    EXPECT_EQ(dialog->content().message, "Delete \"Activity 1\"? " + ApplicationRuntime::activityDeletionMessage);
    EXPECT_FALSE(dialog->content().warning);
    EXPECT_EQ(dialog->content().confirmTitle, "Delete activity");
    EXPECT_EQ(dialog->content().cancelIdentifier, Id::activityDeletionCancel);
    EXPECT_EQ(dialog->content().confirmIdentifier, Id::activityDeletionConfirm);
    // Calls the handler itself, without a press, to show that the cancel callback is wired to the
    // runtime and drops the pending confirmation.
    dialog->content().onCancel();
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());
}

// The page under a layer is blurred whole: a grab of any part shows what the grab of the window shows there, and the
// screen shows the same after parts of the window were repainted one by one. A blur of only the part being painted
// fades out at that part's edges: stripes in grabs, patches on screen.
TEST_F(ApplicationRootViewTest, TheBlurredPageIsTheSameWhicheverPartIsPainted) {
    // Layers in place at once: nothing moves between the pictures compared.
    auto config = september();
    config.reduceMotionOverride = true;
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
    show(config);
    // Each entry pairs a name for the failure trace with the call that opens the layer. The date
    // inspector and settings are chosen because their blur radii differ, 3 and 7.
    for (const auto& [name, open] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"date inspector", [this] { runtime().activateCalendarDate(gregorianDay(2026, 9, 3)); }},
             {"settings", [this] { runtime().showSettings(); }},
         }) {
        // The smallest window comes first and the usual one second, so the blurred picture also
        // has to be right after the window has grown.
        for (const QSize size : {QSize(920, 680), QSize(1360, 780)}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
            resizeWindow(size);
            open();
            ASSERT_TRUE(waitFor([this] { return root().primaryShell()->blurRadius() > 0; }));
            // The blur being on does not mean the picture is final. The longer settle lets
            // remaining work finish, because the reference picture taken next is what the later
            // grabs are measured against.
            settle(std::chrono::milliseconds(600));
            const QImage whole = window().grab().toImage();

            // The parts are a full-height side strip, a block away from the edges, a full-width
            // band and a strip 5 pixels wide. In the last one, a blur of radius 3 or 7 draws on
            // pixels outside the strip in each column, so blurring the strip alone would show.
            for (const QRect part : {QRect(0, 0, 300, size.height()), QRect(137, 91, 211, 173),
                                     QRect(0, 200, size.width(), 37), QRect(401, 0, 5, size.height())}) {
                // Two steps per channel are allowed, which leaves room for rounding but not for a
                // faded edge.
                EXPECT_LE(largestDifference(window().grab(part).toImage(), whole.copy(part)), 2)
                    << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
            }
            // Each round dirties a column 9 pixels wide in the window and a band 7 pixels high in
            // the page itself. At width 920, x runs from 0 to 888 in 25 rounds and the bands move
            // down from 0 to 444. The short settle lets rounds be painted separately instead of
            // merging into one repaint.
            for (int x = 0; x < size.width(); x += 37) {
                window().update(QRect(x, 0, 9, size.height()));
                root().primaryShell()->currentPage()->update(QRect(0, x / 2, size.width(), 7));
                settle(std::chrono::milliseconds(5));
            }
            // Once the repaints have gone through, the screen shows the whole picture again.
            int difference = 0;
            // This reads the screen and not a grab of the window, since a grab paints afresh and
            // would hide patches left by partial repaints. The last difference is kept outside the
            // lambda for the failure message.
            EXPECT_TRUE(waitFor([&] {
                difference = largestDifference(window().screen()->grabWindow(window().winId()).toImage(), whole);
                return difference <= 2;
            })) << difference;

            // The same two calls close either layer, so the loop need not know which one it
            // opened. The next round starts only when the blur is back at 0.
            runtime().closeDateInspector();
            runtime().dismissSettings();
            ASSERT_TRUE(waitFor([this] { return root().primaryShell()->blurRadius() == 0; }));
            settle(std::chrono::milliseconds(600));
        }
    }
}

// The value of pressEscape tells whether the key was taken, which is separate from whether
// something closed. The image preview shows the difference: it takes the key and stays open.
TEST_F(ApplicationRootViewTest, EscapeClosesTheTopLayerExceptTheImagePreview) {
    showWithActivity();
    // Nothing open: Escape is not taken.
    EXPECT_FALSE(pressEscape());

    runtime().showSettings();
    // Settings must be open first, since the confirmation stands over them. That gives two levels,
    // which Escape has to close one at a time.
    runtime().requestHistoryClearing(HistoryClearingScope::history);
    settle();
    EXPECT_TRUE(find(Id::settingsConfirmationDialog));
    // The settings dialog beneath is out of reach while the confirmation is up.
    EXPECT_FALSE(find(Id::settingsDialog));
    EXPECT_FALSE(find(Id::settingsBackdrop));
    EXPECT_EQ(label(element(Id::settingsConfirmationBackdrop)), qText(Label::settingsConfirmationBackdrop));
    // The first Escape ends the confirmation alone and brings the settings dialog back; the second
    // one below closes settings.
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
    EXPECT_TRUE(runtime().isSettingsPresented());
    EXPECT_TRUE(find(Id::settingsDialog));
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().isSettingsPresented());

    runtime().showSettings();
    runtime().requestHistoryClearing(HistoryClearingScope::history);
    settle();
    // Repeats the two steps with the backdrops: the upper one closes the confirmation and leaves
    // settings, and the lower one then closes settings.
    press(Id::settingsConfirmationBackdrop);
    EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
    EXPECT_TRUE(runtime().isSettingsPresented());
    press(Id::settingsBackdrop);
    EXPECT_FALSE(runtime().isSettingsPresented());

    press(Id::shareImageAction);
    const AccessibilityElement shareBackdrop = element(Id::sharePreviewBackdrop);
    EXPECT_EQ(label(shareBackdrop), qText(Label::sharePreviewBackdrop));
    // The preview's backdrop offers no press action, so neither a press on it nor Escape dismisses
    // the preview. The test has to end it through the runtime.
    EXPECT_FALSE(hasPress(shareBackdrop));
    EXPECT_TRUE(pressEscape());
    EXPECT_TRUE(runtime().isShareImagePreviewPresented());
    runtime().dismissShareImagePreview();
    settle();

    requestDeletion();
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());

    runtime().activateCalendarDate(gregorianDay(2026, 9, 3));
    settle();
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().selectedCalendarDate());
}

// Differs from the other layers in two ways: the page is blocked but stays sharp, and Escape is
// not taken at all, so no decision can be made by accident.
TEST_F(ApplicationRootViewTest, TheConsentPromptBlocksWithoutBlurAndIgnoresEscape) {
    showConsentPrompt();
    const AccessibilityElement backdrop = element(Id::telemetryParticipationBackdrop);
    EXPECT_EQ(label(backdrop), qText(Label::telemetryParticipationBackdrop));
    // The backdrop has to be a bare element with no children and no press, which leaves nothing on
    // it that could dismiss the prompt.
    EXPECT_TRUE(backdrop.children().empty());
    EXPECT_FALSE(hasPress(backdrop));
    EXPECT_FALSE(isPageEnabled());
    EXPECT_EQ(root().primaryShell()->blurRadius(), 0);
    EXPECT_FALSE(pressEscape());
    EXPECT_EQ(runtime().productTelemetryParticipation(), ProductTelemetryParticipation::undecided);
}

TEST_F(ApplicationRootViewTest, TheImagePreviewIsFramedByTheLayersSize) {
    // The sizes follow 84 % of the layer's width up to 1000 and 78 % of its height up to 600. For
    // 1360 by 780 the shares would be 1142.4 and 608.4, so both limits apply.
    EXPECT_EQ(ModalLayerView::framedDialogSize({1360, 780}), QSizeF(1000, 600));
    // Just below the limits the shares still count: 999.6 by 599.82. One unit more each way gives
    // 1000.44 by 600.6, where the width must be exactly 1000; the tolerance on the height accepts
    // either side of its limit.
    EXPECT_EQ(ModalLayerView::framedDialogSize({1190, 769}), QSizeF(0.84 * 1190, 0.78 * 769));
    EXPECT_EQ(ModalLayerView::framedDialogSize({1191, 770}).width(), 1000);
    EXPECT_NEAR(ModalLayerView::framedDialogSize({1191, 770}).height(), 600, 0.6);

    // The same rule on a real window: 84 % of 1000 is 840 and 78 % of 700 is 546, centred at (500,
    // 350). The tolerance of 1 allows for placement on whole pixels.
    show(september(), QSize(1000, 700));
    press(Id::shareImageAction);
    const QRectF dialog = frame(Id::sharePreviewDialog);
    EXPECT_NEAR(dialog.width(), 840, 1);
    EXPECT_NEAR(dialog.height(), 546, 1);
    EXPECT_NEAR(dialog.center().x(), 500, 1);
    EXPECT_NEAR(dialog.center().y(), 350, 1);
}

// Covers the banner from its placement to its end. It takes a strip 76 high across the top and
// pushes the shell down by as much, and the shell returns to the top when the banner goes.
TEST_F(ApplicationRootViewTest, AMilestoneBannerStandsAboveThePageAndGoesAtItsExpiry) {
    showRecognizedMilestone();

    const AccessibilityElement banner = element(Id::milestoneBanner);
    EXPECT_EQ(frame(banner), QRectF(0, 0, 1360, 76));
    EXPECT_EQ(frame(Id::primaryShell).top(), 76);
    const AccessibilityElement share = element(Id::milestoneBannerShare);
    EXPECT_EQ(label(share), qText(ApplicationRuntime::milestoneShareActionLabel));
    EXPECT_EQ(help(share), qText(ApplicationRuntime::milestoneShareActionLabel));
    const AccessibilityElement close = element(Id::milestoneBannerClose);
    EXPECT_EQ(label(close), qText(ApplicationRuntime::milestoneCloseActionLabel));
    EXPECT_EQ(frame(close).size(), QSizeF(20, 20));
    // The close button is measured from the right edge, where it keeps a margin of 24.
    EXPECT_NEAR(frame(close).right(), 1360 - 24, 0.5);

    // The wait is keyed by the expiry, a day after the recognition.
    ASSERT_TRUE(root().milestoneExpiryKey());
    EXPECT_EQ(root().milestoneExpiryKey()->secondsSince(now), 86400);
    // The machine sleeps past the expiry: on waking the wait starts again from the clock and ends at once.
    now = now.addingSeconds(86401);
    // The first call sets the readings to compare with. In the second, one reading runs ahead by
    // 86401000 and the other by just 1000; that gap is what marks the sleep.
    root().clockObserver()->observe(0, 0, "America/New_York");
    root().clockObserver()->observe(86401000, 1000, "America/New_York");
    EXPECT_TRUE(waitFor([this] { return !find(Id::milestoneBanner); }));
    EXPECT_FALSE(root().milestoneExpiryKey());
    EXPECT_EQ(frame(Id::primaryShell).top(), 0);
}

// Readers keep each state they read, and nothing tells them of a visible change: the banner's texts, set while it is
// hidden, never read as not visible to them, or a reader that read them then would leave them out once it shows.
TEST_F(ApplicationRootViewTest, TheBannersTextsNeverReadAsNotVisibleToLinuxReaders) {
    showRecognizedMilestone();
    auto* banner = root().findChild<MilestoneBanner*>();
    ASSERT_NE(banner, nullptr);
    const QString summary = QString::fromStdString(banner->banner().summary);
    ASSERT_FALSE(summary.isEmpty());
    // Collects class names instead of a flag, so a failure lists the widgets at fault. It covers
    // every widget below the banner at any depth.
    const auto readsAsNotVisible = [banner] {
        QStringList found;
        for (QWidget* widget : banner->findChildren<QWidget*>()) {
            if (QAccessible::queryAccessibleInterface(widget)->state().invisible) {
                found << QString::fromLatin1(widget->metaObject()->className());
            }
        }
        return found;
    };
    EXPECT_EQ(readsAsNotVisible(), QStringList());
    const auto summaries = [banner, &summary] {
        const auto children = banner->findChildren<QWidget*>();
        return std::count_if(children.begin(), children.end(), [&summary](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) == summary;
        });
    };
    // Makes sure that the summary really is among the widgets examined, and once only; otherwise
    // the check above could pass without having looked at it.
    EXPECT_EQ(summaries(), 1);

    press(Id::milestoneBannerClose);
    // The banner is hidden but not destroyed, so the pointer found earlier is used again to repeat
    // the check in the hidden state.
    ASSERT_FALSE(banner->isVisible());
    EXPECT_EQ(readsAsNotVisible(), QStringList());
}

// Acknowledging the alert and closing the banner are separate steps: the first clears the failure
// feedback and leaves the banner in place for the second.
TEST_F(ApplicationRootViewTest, ClosingTheBannerAndItsFailureAlert) {
    showRecognizedMilestone();

    runtime().presentMilestoneBannerFailure();
    settle();
    ASSERT_NE(root().milestoneAlert(), nullptr);
    EXPECT_EQ(root().milestoneAlert()->windowTitle(), QStringLiteral("Milestone error"));
    EXPECT_EQ(root().milestoneAlert()->text(), qText(ApplicationRuntime::milestoneBannerFailureText));
    root().milestoneAlert()->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(runtime().milestoneBannerFailureFeedback());
    // The root view drops its alert once it is answered, so a null pointer here means that no
    // alert is up.
    EXPECT_EQ(root().milestoneAlert(), nullptr);

    press(Id::milestoneBannerClose);
    EXPECT_FALSE(find(Id::milestoneBanner));
    // Closing the banner hides the notice but does not withdraw the milestone: the runtime still
    // reports the recognition for the current time.
    EXPECT_TRUE(runtime().milestoneRecognition(now));
}

TEST_F(ApplicationRootViewTest, TheWindowsFullScreenReachesTheCalendarOnlyOncePerChange) {
    show(september());
    EXPECT_FALSE(root().isPrimaryWindowFullScreen());
    EXPECT_EQ(frame(Id::primaryTopBar).height(), 104);
    showFullScreen();
    // The state is checked at the root and again at the calendar page, which has to receive it
    // from the root. The taller top bar, 153 against 104, shows that the layout followed.
    EXPECT_TRUE(root().isPrimaryWindowFullScreen());
    EXPECT_TRUE(root().primaryShell()->calendarPage()->isFullScreen());
    // This expects the test screen to measure 1920 by 1080; on another screen size the figures
    // here would not hold.
    EXPECT_EQ(frame(Id::applicationRoot).size(), QSizeF(1920, 1080));
    EXPECT_EQ(frame(Id::primaryTopBar).height(), 153);
    showNormal();
    EXPECT_FALSE(root().primaryShell()->calendarPage()->isFullScreen());
}

TEST_F(ApplicationRootViewTest, NothingOverlapsAtTheSmallestWindowNorInFullScreen) {
    show(september(), QSize(920, 680));
    // The first pass measures the window at 920 by 680 and the second measures it in full screen,
    // with the same rules for both.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            showFullScreen();
        }
        const QRectF root = frame(Id::applicationRoot);
        const QRectF bar = frame(Id::primaryTopBar);
        const QRectF title = frame(Id::primaryMonthContext);
        const QRectF pages = frame(Id::primaryPageSwitch);
        const QRectF actions = frame(Id::primaryActions);
        const QRectF grid = frame(Id::primaryContent);
        EXPECT_LT(title.right(), pages.left());
        EXPECT_LT(pages.right(), actions.left());
        EXPECT_TRUE(bar.contains(actions)) << pass;
        EXPECT_TRUE(bar.contains(pages)) << pass;
        // Exact equality rules out a gap as well as an overlap: the grid starts where the bar ends
        // and reaches down to the root's lower edge.
        EXPECT_EQ(grid.top(), bar.bottom());
        EXPECT_EQ(grid.bottom(), root.bottom());
        // Starts out empty, and an empty rectangle intersects nothing, so the first day passes.
        // After that each day is compared with the one before it, not with all the others.
        QRectF previous;
        for (const AccessibilityElement& day : element(Id::primaryContent).children()) {
            if (!day.identifier().startsWith(QStringLiteral("calendar-day:"))) {
                continue;
            }
            const QRectF cell = frame(day);
            EXPECT_TRUE(grid.contains(cell)) << day.identifier().toStdString();
            EXPECT_FALSE(cell.intersects(previous)) << day.identifier().toStdString();
            EXPECT_GT(cell.height(), 40);
            previous = cell;
        }
    }
}

// The blurred picture is taken when a layer opens and again when the page really changes: a day recorded under the
// date inspector shows in its cell.
TEST_F(ApplicationRootViewTest, TheBlurredPageFollowsARecordMadeUnderTheLayer) {
    auto config = september();
    config.reduceMotionOverride = true;
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
    show(config);
    // The cell is measured while the page is still free, and rounded to whole pixels because grab
    // takes an integer rectangle. Both pictures then cover the same area.
    const QRect cell = frame(element("calendar-day:" + gregorianDay(2026, 9, 3).persistenceValue())).toRect();
    runtime().activateCalendarDate(gregorianDay(2026, 9, 3));
    ASSERT_TRUE(waitFor([this] { return root().primaryShell()->blurRadius() > 0; }));
    const QImage before = window().grab(cell).toImage();

    runtime().setCompletionLevel(CompletionLevel::complete, testID(1));
    int difference = 0;
    EXPECT_TRUE(waitFor([&] {
        difference = largestDifference(window().grab(cell).toImage(), before);
        // A threshold of 16 is far above the rounding difference of 2 that other comparisons
        // tolerate, so only a real change of the cell ends the wait.
        return difference > 16;
    })) << difference;
}

// The statistics page opened from the keyboard takes the focus, and closed from the keyboard gives it back to the
// control that opened it, with and without the fade between the pages.
TEST_F(ApplicationRootViewTest, TheKeyboardComesBackFromTheStatisticsPageToWhereItLeft) {
    const auto pressSpace = [this] {
        // A button acts when the key is released, so both events are needed. They go to the
        // window's handle and not to a widget, which leaves it to the focus to decide who receives
        // them.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(window().windowHandle(), &event);
        }
    };
    for (const bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "fading");
        auto config = september();
        config.reduceMotionOverride = reduceMotion;
        show(config);
        // The control is found by its object name, which equals its accessibility identifier. The
        // tab reason makes the focus count as coming from the keyboard.
        auto* opener = window().findChild<QWidget*>(QString::fromUtf8(Id::statisticsAction));
        ASSERT_NE(opener, nullptr);
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(opener->hasFocus());

        pressSpace();
        // The runtime switches before the pages have changed over, so the wait also asks for the
        // opener to be hidden. Reading the focus widget earlier could catch it in the middle of
        // the fade.
        ASSERT_TRUE(waitFor([&] { return runtime().isStatisticsPresented() && !opener->isVisible(); }));
        QWidget* inPage = QApplication::focusWidget();
        ASSERT_NE(inPage, nullptr);
        // The focus must rest on the control that leads back, recognized by its label, so the next
        // Space goes to it and closes the page.
        EXPECT_EQ(inPage->accessibleName(), QString::fromStdString(runtime().statisticsReturnLabel()));

        pressSpace();
        EXPECT_TRUE(waitFor([&] { return !runtime().isStatisticsPresented() && !inPage->isVisible(); }));
        EXPECT_TRUE(waitFor([&] { return opener->hasFocus(); }));
    }
}

// The root view brings itself up to date once for each change the runtime announces, and no change passes it by:
// a day recorded or cleared under the inspector, a new today, the image preview's states.
TEST_F(ApplicationRootViewTest, EachChangeOfTheRuntimeUpdatesTheRootOnce) {
    auto config = september();
    // Today is taken from the clock here, so that moving now and calling refreshToday later can
    // bring in a new day.
    config.usesSystemToday = true;
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 9, 1)); });
    ApplicationRuntime::Dependencies dependencies;
    dependencies.shareImageRender = fakeRender;
    show(config, QSize(1360, 780), std::move(dependencies));
    runtime().activateCalendarDate(gregorianDay(2026, 9, 14));
    ASSERT_TRUE(waitFor([this] { return window().findChild<DateInspectorView*>() != nullptr; }));
    // Looks the inspector up anew at each call instead of keeping a pointer. Row 0 is the single
    // seeded activity, and an empty level means that nothing is recorded.
    const auto shownLevel = [this] {
        return window().findChild<DateInspectorView*>()->inspector().rows.at(0).completionLevel;
    };

    // What the inspector shows after a change made under it.
    struct Change {
        const char* name;
        std::function<void()> make;
        bool isUnderTheInspector = false;
        std::optional<CompletionLevel> shownLevel;
    };
    // The order matters, since each entry builds on the one before: there must be a recorded day
    // before it can be cleared, and the inspector stays open until the last entry closes it.
    const std::vector<Change> changes{
        {"a recorded day", [this] { runtime().setCompletionLevel(CompletionLevel::complete, testID(1)); }, true,
         CompletionLevel::complete},
        {"a cleared day", [this] { runtime().clearActivityRecord(testID(1)); }, true, std::nullopt},
        {"a partial day", [this] { runtime().setCompletionLevel(CompletionLevel::partial, testID(1)); }, true,
         CompletionLevel::partial},
        {"a new today",
         [this] {
             now = noonOf(2026, 9, 15);
             runtime().refreshToday();
         },
         false, std::nullopt},
        {"the image preview",
         [this] {
             // This change takes several steps and may be announced more than once. The wait keeps
             // the later announcements inside the same count.
             runtime().closeDateInspector();
             runtime().beginShareImagePreview(false);
             ASSERT_TRUE(waitFor([this] { return runtime().visibleShareImagePreview().has_value(); }));
         },
         false, std::nullopt},
    };
    std::uint64_t announced = 0;
    // Gone before the count, whatever the window's closing announces later.
    const QObject counting;
    // The context object ends the connection when it is destroyed, and it is declared after the
    // counter, so it goes first and the lambda never touches a dead variable.
    QObject::connect(&runtime(), &ApplicationRuntime::stateChanged, &counting, [&announced] { ++announced; });
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::uint64_t announcedBefore = announced;
        const std::uint64_t updatesBefore = root().updateCount();
        change.make();
        // Without this check a change that announces nothing would pass the comparison below as 0
        // equal to 0.
        EXPECT_GT(announced, announcedBefore);
        // Compares differences and not totals, so a change may announce itself any number of
        // times: three announcements need exactly three updates. Fewer would mean a missed change,
        // more a wasted update.
        EXPECT_EQ(root().updateCount() - updatesBefore, announced - announcedBefore);
        if (change.isUnderTheInspector) {
            EXPECT_EQ(shownLevel(), change.shownLevel);
        }
    }
    EXPECT_EQ(runtime().dateFreshness().publishedDate(), gregorianDay(2026, 9, 15));
    EXPECT_TRUE(root().layerView(Layer::sharePreview)->isVisible());
}

} // namespace
