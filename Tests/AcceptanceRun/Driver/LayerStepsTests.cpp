/*
 * Drives Escape and backdrop clicks against the real root view and then reads from the runtime
 * which layers are still open. Layers are opened through the runtime, and where two are stacked a
 * step closes only the upper one. The share image preview is the exception: Escape and a click on
 * its backdrop both finish without error and leave it open. A click that finds nothing to press is
 * recognised by the text of its error.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "AcceptanceRun/Support/DriverStepTest.h"

#include <QElapsedTimer>
#include <gmock/gmock.h>

namespace {

using Interaction = ApplicationAcceptanceInteraction;

// Escape and the backdrops on the layers of the root view.
class LayerStepTest : public DriverStepTest {
protected:
    void SetUp() override {
        // The deletion checks ask about this activity as testID(1), so it is stored before the
        // root view is shown.
        seed(configuration(), [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 3, 1)); });
        ApplicationRuntime::Dependencies dependencies;
        dependencies.shareImageRender = &fakeRender;
        show(configuration(), QSize(1360, 780), std::move(dependencies));
    }

    void openPreview() {
        awaitTask(runtime().showShareImagePreview());
        settle();
    }

    void openClearingConfirmation() {
        // Settings come first, so the confirmation lies over them and two layers are open: closing
        // everything takes two steps.
        runtime().showSettings();
        runtime().requestHistoryClearing(HistoryClearingScope::history);
        settle();
    }

    void openInspector() {
        runtime().activateCalendarDate(gregorianDay(2026, 3, 10));
        // The inspector can slide in, and a step that followed at once would meet a panel still
        // moving.
        settle(std::chrono::milliseconds(300));
    }
};

TEST_F(LayerStepTest, EscapeClosesOneLayerAtATimeButLeavesTheImagePreview) {
    // Nothing open: the key, the pause, done.
    perform(Interaction::PressEscape{});

    openClearingConfirmation();
    perform(Interaction::PressEscape{});
    EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
    EXPECT_TRUE(runtime().isSettingsPresented());
    perform(Interaction::PressEscape{});
    EXPECT_FALSE(runtime().isSettingsPresented());

    openInspector();
    perform(Interaction::PressEscape{});
    EXPECT_FALSE(runtime().selectedCalendarDate());

    runtime().select(PrimaryPage::activity);
    runtime().requestActivityPresetDeletion(testID(1));
    settle();
    perform(Interaction::PressEscape{});
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());

    openPreview();
    perform(Interaction::PressEscape{});
    EXPECT_TRUE(runtime().isShareImagePreviewPresented());
}

TEST_F(LayerStepTest, BackdropsCloseTheirLayersExceptTheImagePreviews) {
    openInspector();
    perform(Interaction::ClickBackdrop{"date-inspector-backdrop"});
    EXPECT_FALSE(runtime().selectedCalendarDate());

    openClearingConfirmation();
    perform(Interaction::ClickBackdrop{"settings-confirmation-backdrop"});
    EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
    perform(Interaction::ClickBackdrop{"settings-backdrop"});
    EXPECT_FALSE(runtime().isSettingsPresented());

    openPreview();
    QElapsedTimer elapsed;
    // Started once the preview is open, so only the step is timed. The limit below is a lower one:
    // a busy machine can lengthen the step but not fail the test.
    elapsed.start();
    perform(Interaction::ClickBackdrop{"share-preview-backdrop"});
    // The padding click's pauses and the step's own.
    EXPECT_GE(elapsed.elapsed(), 650);
    EXPECT_TRUE(runtime().isShareImagePreviewPresented());
}

TEST_F(LayerStepTest, OtherElementsTakeAPointerClickAndNothingIsChecked) {
    // The preview's backdrop written otherwise is no backdrop of this step: a pointer click, and nobody carries it.
    openPreview();
    EXPECT_EQ(failure(Interaction::ClickBackdrop{"Share-preview-backdrop"}),
              ApplicationAcceptanceError::controlNotFound("Share-preview-backdrop").debugDescription());
    // The failed step left the preview open; it goes now so that the deletion dialog is the only
    // layer for the next click.
    runtime().dismissShareImagePreview();

    // A pointer click on the deletion dialog's backdrop cancels it.
    runtime().select(PrimaryPage::activity);
    runtime().requestActivityPresetDeletion(testID(1));
    settle();
    perform(Interaction::ClickBackdrop{"activity-deletion-backdrop"});
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());

    // The inspector's backdrop with no date selected: pressed if there, else not found.
    EXPECT_EQ(failure(Interaction::ClickBackdrop{"date-inspector-backdrop"}),
              ApplicationAcceptanceError::controlNotFound("date-inspector-backdrop").debugDescription());
}

} // namespace
