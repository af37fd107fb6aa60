/*
 * Drives the settings panel through the accessibility tree and checks the outcome both there and
 * in the state that runtime() reports. Each test starts with showSettings, which seeds a store,
 * shows the view and opens the panel, so later presses find their elements by identifier. Clearing
 * takes two steps: an option in the panel opens a confirmation above it, and only the confirm
 * button there deletes anything. Escape peels off one layer at a time, first the confirmation,
 * then the panel.
 */
#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"

namespace {

namespace Id = AccessibilityIdentifiers;

class SettingsViewsTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    // Gives each activity one record, so showSettings(2) seeds two of both and 0 leaves the store
    // without either. The closing ASSERT returns from this helper alone: the calling test still
    // runs on after a failure.
    void showSettings(int activities) {
        const auto config = configuration(gregorianDay(2026, 9, 14));
        seed(config, [activities](LocalPersistence& store) {
            for (int number = 1; number <= activities; ++number) {
                addActivity(store, number, gregorianDay(2026, 9, 1));
                record(store, number, gregorianDay(2026, 9, 3));
            }
        });
        show(config);
        press(Id::settingsAction);
        ASSERT_TRUE(find(Id::settingsDialog));
    }

    // Matches the first label exactly, anywhere in the application. An element without labels
    // yields an empty string here, so it cannot match a real text.
    bool shows(const QString& label) {
        return AccessibilityWalk::findFirst(AccessibilityElement::application(),
                                            [&](const AccessibilityElement& e) { return e.labels().value(0) == label; })
            .has_value();
    }
};

TEST_F(SettingsViewsTest, ClearingRecordsKeepsTheActivitiesBehindAConfirmationThatStartsOnCancel) {
    showSettings(2);
    const AccessibilityElement option = element(Id::historyClearingHistoryOnly);
    EXPECT_EQ(label(option), QStringLiteral("Clear records only"));
    EXPECT_EQ(help(option),
              QStringLiteral("Delete all records, keep activity names and colors, and restart tracking today."));
    press(Id::historyClearingHistoryOnly);
    ASSERT_TRUE(find(Id::settingsConfirmationDialog));
    EXPECT_FALSE(find(Id::settingsDialog)) << "the panel is hidden from accessibility under its confirmation";
    EXPECT_TRUE(shows(QStringLiteral("Clear history?")));
    EXPECT_TRUE(shows(QStringLiteral("All records and progress will be deleted. Activity names and colors will be "
                                     "kept, with tracking starting again today.")));
    // Polled, since focus may arrive after the dialog does. A read that holds no number counts as
    // not focused.
    EXPECT_TRUE(waitFor([&] {
        const AccessibilityRead focused = element(Id::historyClearingCancel).attribute(AccessibilityAttribute::focused);
        return focused.as<double>() != nullptr && *focused.as<double>() != 0;
    }));
    // Escape closes the top layer only.
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(find(Id::settingsConfirmationDialog));
    EXPECT_TRUE(find(Id::settingsDialog));
    // Taken while the panel is still exposed: once the confirmation opens, a lookup by identifier
    // would no longer find this button.
    const AccessibilityElement allData = element(Id::historyClearingAllData);
    press(Id::historyClearingHistoryOnly);
    // The panel beneath takes no press while its confirmation is open: what the confirmation clears stays.
    allData.performAction(AccessibilityAction::press);
    settle();
    EXPECT_EQ(runtime().historyClearingScope(), HistoryClearingScope::history);
    EXPECT_TRUE(shows(QStringLiteral("Clear history?")));
    // A second press on the confirm button before its dialog is gone clears nothing more and reports nothing.
    const AccessibilityElement confirm = element(Id::historyClearingConfirm);
    // Both presses use the same handle with no settle between them. Only the first must succeed;
    // the second may be refused, so its result is ignored.
    EXPECT_EQ(confirm.performAction(AccessibilityAction::press), AccessibilityResult::success);
    confirm.performAction(AccessibilityAction::press);
    settle();
    EXPECT_FALSE(runtime().isSettingsPresented());
    EXPECT_FALSE(runtime().historyClearingFailureFeedback());
    EXPECT_EQ(runtime().activityPresets().size(), 2u);
    EXPECT_TRUE(runtime().activityRecords().empty());
}

TEST_F(SettingsViewsTest, ClearingAllDataNamesTheActivityCountAndEmptiesEverything) {
    showSettings(1);
    press(Id::historyClearingAllData);
    EXPECT_TRUE(shows(QStringLiteral("Clear all data?")));
    // One activity checks the singular wording.
    EXPECT_TRUE(shows(QStringLiteral("All records and 1 activity will be deleted, leaving an empty calendar.")));
    EXPECT_TRUE(shows(QStringLiteral("This cannot be undone. Please confirm before continuing.")));
    EXPECT_EQ(label(element(Id::historyClearingConfirm)), QStringLiteral("Clear everything"));
    press(Id::historyClearingConfirm);
    EXPECT_TRUE(runtime().activityPresets().empty());
    EXPECT_FALSE(find(Id::settingsDialog));
}

TEST_F(SettingsViewsTest, CancelAndTheCloseButtonCloseThePanelWithoutATelemetryBlock) {
    showSettings(0);
    EXPECT_EQ(frame(Id::settingsDialog).width(), 620);
    EXPECT_FALSE(find(Id::telemetryParticipationJoin));
    press(Id::settingsCancel);
    EXPECT_FALSE(runtime().isSettingsPresented());
    // Opened again because Cancel has closed it, so that Escape is tried on its own.
    press(Id::settingsAction);
    ASSERT_TRUE(find(Id::settingsDialog));
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().isSettingsPresented());
}

} // namespace
