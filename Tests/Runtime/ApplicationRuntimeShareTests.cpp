/*
 * Tests the way from the shown calendar month to a saved image, and the telemetry events sent
 * along it. shareMonth builds a model of the month; opening a preview keeps one such model and
 * renders it, which leaves the preview ready or failed; saving a ready preview writes the PNG and
 * closes it. The tests steer this through the runtime's dependencies: the render step, the
 * question for a destination and the telemetry adapter. Rendering finishes on the event loop, so a
 * test runs that loop, through awaitTask or runEventLoopUntil, before it looks at the result.
 */
#include "Platform/Task.h"
#include "Support/RuntimeTestSupport.h"

#include <QFile>
#include <cstdlib>
#include <gmock/gmock.h>
#include <memory>
#include <optional>
#include <sys/utsname.h>

namespace {

using testing::ElementsAre;
using Path = std::filesystem::path;

// A run that can join telemetry, which no configuration can start: only the test seam makes one.
ApplicationRuntime::Dependencies participating(std::shared_ptr<CapturingProductTelemetryAdapter> adapter) {
    // The pointer is moved into the dependencies, so a test that wants to read the captured events
    // keeps its own copy of it.
    auto dependencies = withTelemetry(std::move(adapter));
    dependencies.shareImageRender = &fakeRender;
    return dependencies;
}

// skippedEffects is the count that joinTelemetry returned. Passing it leaves out what was captured
// up to the end of joining, so the list holds the names of later events alone.
std::vector<std::string> eventNames(const CapturingProductTelemetryAdapter& adapter, std::size_t skippedEffects) {
    std::vector<std::string> names;
    for (const auto& event : capturedEvents(adapter, skippedEffects)) {
        names.push_back(event.name);
    }
    return names;
}

// The parameter is taken by value because a coroutine copies it into its frame, where a reference
// could dangle after the suspension. The yield makes the answer arrive in a later turn of the
// event loop, so the save really has to wait for it.
Task<std::optional<Path>> answerLater(std::optional<Path> chosen) {
    co_await yieldToEventLoop();
    co_return chosen;
}

class ApplicationRuntimeShareTests : public RuntimeTest {};

// Compares the share model with the calendar grid of the same month. March 2026 begins on a Sunday
// and the grid starts with that day, so days[1] is 2 March and the 42 days are six weeks, up to 11
// April.
TEST_F(ApplicationRuntimeShareTests, TheShareModelIsTheShownMonthWithItsLinesInRowsOfTwoAndItsLegend) {
    const auto config = configuration();
    seed(config, [](LocalPersistence& store) {
        for (int number = 1; number <= 5; ++number) {
            addActivity(store, number, gregorianDay(2026, 1, 1), number - 1);
            record(store, number, gregorianDay(2026, 3, 2));
        }
        // Recorded in February only: in February's legend, not in March's.
        addActivity(store, 6, gregorianDay(2026, 1, 1), 5);
        record(store, 6, gregorianDay(2026, 2, 27));
        // Deleted, with history in March: listed as ended.
        addActivity(store, 7, gregorianDay(2026, 1, 1), 6);
        record(store, 7, gregorianDay(2026, 3, 3));
        // The series is frozen at position 1 although it was added at 6. Activity 2 was added with
        // number - 1 = 1 and holds the same position, so the legend has a tie to settle.
        store.deleteActivityPreset(testID(7), 1, gregorianDay(2026, 3, 5), std::nullopt);
    });
    const auto runtime = makeRuntime(config);
    const auto month = runtime->shareMonth(now);
    const auto grid = runtime->calendarMonth();

    EXPECT_EQ(month.yearMonth, grid.yearMonth);
    EXPECT_EQ(month.monthTitle, "Mar 2026");
    EXPECT_EQ(month.weekdayLabels, grid.weekdayLabels);
    EXPECT_EQ(month.weekdayAccessibilityLabels, grid.weekdayAccessibilityLabels);
    ASSERT_EQ(month.days.size(), 42u);
    for (std::size_t index = 0; index < 42; ++index) {
        EXPECT_EQ(month.days[index].date, grid.days[index].date);
        EXPECT_EQ(month.days[index].dayLabel, grid.days[index].dayLabel);
        EXPECT_EQ(month.days[index].annotation, grid.days[index].annotation);
        EXPECT_EQ(month.days[index].accessibilityLabel, grid.days[index].accessibilityLabel);
        EXPECT_EQ(month.days[index].isInSelectedMonth, grid.days[index].isInSelectedMonth);
    }
    EXPECT_EQ(month.identityLine, std::nullopt); // milestone titles off
    EXPECT_EQ(month.activityLineLayout, ShareActivityLineLayout::twoColumn);
    EXPECT_EQ(month.maximumActivityLineCount, 5);

    std::vector<std::pair<std::int64_t, std::int64_t>> places;
    // Lines fill a row from the left before the next one starts: line n sits at row n / 2 and
    // column n % 2. The fifth line, n = 4, therefore lands alone at row 2, column 0.
    for (const auto& line : month.days[1].activityLines) {
        places.emplace_back(line.row, line.column);
    }
    EXPECT_THAT(places,
                ElementsAre(std::pair(0, 0), std::pair(0, 1), std::pair(1, 0), std::pair(1, 1), std::pair(2, 0)));
    EXPECT_EQ(month.days[1].activityLines[0].accessibilityLabel, grid.days[1].activityLines[0].accessibilityLabel);

    std::vector<std::pair<Uuid, bool>> legend;
    // Six entries are expected: the five live activities recorded in March and the ended one.
    // Activity 6 is live too but has no record in March, so it must be absent.
    for (const auto& entry : month.legend) {
        legend.emplace_back(entry.activitySeriesID, entry.isEnded);
    }
    // The ended series keeps its frozen position 1; its later historical order puts it after activity 2.
    EXPECT_THAT(legend,
                ElementsAre(std::pair(testID(1), false), std::pair(testID(2), false), std::pair(testID(7), true),
                            std::pair(testID(3), false), std::pair(testID(4), false), std::pair(testID(5), false)));
    EXPECT_EQ(month.watermark, (VisibleShareWatermark{"Quillory", std::nullopt}));
    // Building the model a second time from unchanged data and the same instant has to give an
    // equal value.
    EXPECT_EQ(runtime->shareMonth(now), month);

    // The instant passed in stays the same, so it is the shown month, not the instant, that
    // decides which month is shared.
    runtime->showPreviousMonth();
    const auto february = runtime->shareMonth(now);
    // February 2026 begins on a Sunday as well, so a 42-day grid reaches 14 March and takes in the
    // days recorded on 2 and 3 March. A single entry shows that days outside the month add nothing
    // to the legend.
    ASSERT_EQ(february.legend.size(), 1u);
    EXPECT_EQ(february.legend[0].activitySeriesID, testID(6));
}

// Titles are switched on from the start, yet there is no line while nothing is recorded. One
// record is enough to bring it, even a partial one.
TEST_F(ApplicationRuntimeShareTests, TheIdentityLineNeedsMilestoneTitlesAndARecordedDay) {
    const auto config = withMilestones(configuration());
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 1, 1)); });
    const auto runtime = makeRuntime(config);
    EXPECT_EQ(runtime->shareMonth(now).identityLine, std::nullopt);

    // setCompletionLevel takes no date and records on the open one, so the date has to be opened
    // first.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 10));
    runtime->setCompletionLevel(CompletionLevel::partial, testID(1));
    EXPECT_EQ(runtime->shareMonth(now).identityLine, "1 day recorded · 就记一下 🙂");
    // The instant only picks the milestone.
    EXPECT_EQ(runtime->shareMonth(now.addingSeconds(86400)).identityLine, "1 day recorded");
}

TEST_F(ApplicationRuntimeShareTests, APreviewOpensAtOnceBecomesReadyAndSavesOnceToAFile) {
    const auto config = configuration();
    seed(config, [](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        record(store, 1, gregorianDay(2026, 3, 2));
    });
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(config, participating(adapter));
    const auto joined = joinTelemetry(*runtime, *adapter);
    SignalCount stateChanges(*runtime, &ApplicationRuntime::sharePreviewStateChanged);

    const Instant openedAt = now;
    runtime->beginShareImagePreview(true);
    EXPECT_TRUE(runtime->isShareImagePreviewPresented());
    EXPECT_EQ(runtime->sharedMonth(), runtime->shareMonth(openedAt));
    // The preview is presented as soon as the call returns, but the event loop has not run yet, so
    // there is no image. Code that shows the preview has to cope with this gap.
    EXPECT_EQ(runtime->visibleShareImagePreview(), std::nullopt);
    EXPECT_EQ(runtime->shareImagePNGData(), std::nullopt);

    // The open preview keeps its month when the records change.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 3));
    // Recorded while the render is still outstanding. The finished preview must carry the month
    // kept at opening, which no longer equals one built afresh.
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    ASSERT_TRUE(runEventLoopUntil([&] { return runtime->visibleShareImagePreview().has_value(); }));
    const auto preview = *runtime->visibleShareImagePreview();
    EXPECT_NE(preview.month, runtime->shareMonth(now));
    EXPECT_EQ(preview.pngByteCount, runtime->shareImagePNGData()->size());
    EXPECT_EQ(preview.imagePixelSize, (VisibleElementSize{2800, 1828}));
    EXPECT_EQ(runtime->shareImagePixelSize(), preview.imagePixelSize);
    EXPECT_EQ(preview.savedPNGFileName, std::nullopt);
    // Every assignment notifies: the earlier session closed, preparing, ready.
    EXPECT_EQ(stateChanges.count, 3);

    // A file that cannot be written: still ready, the failure text shows, nothing is counted as saved.
    runtime->handleSharePNGSave(folder() / "missing" / "image.png");
    EXPECT_TRUE(runtime->visibleShareImagePreview().has_value());
    EXPECT_EQ(runtime->shareImageFailureFeedback(), "Image export failed. Please try again.");

    const Path file = folder() / "2026-03_month.png";
    // A successful write closes the preview, keeps the file's name without its folder and removes
    // the failure text of the earlier attempt.
    runtime->saveSharePNG(file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
    EXPECT_EQ(runtime->visibleShareImagePreview(), std::nullopt);
    EXPECT_EQ(runtime->savedSharePNGFileName(), "2026-03_month.png");
    EXPECT_EQ(runtime->shareImageFailureFeedback(), std::nullopt);
    // Written out rather than left to EXPECT_THROW, so that the error's case can be checked. The
    // first save closed the preview, which leaves nothing to write.
    try {
        runtime->saveSharePNG(file);
        ADD_FAILURE() << "no error";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::previewUnavailable);
    }

    // Of the three saves, one could not write, one succeeded and one was refused. The successful
    // one alone adds image_saved.
    EXPECT_THAT(eventNames(*adapter, joined), ElementsAre("share_preview_opened", "image_saved"));
    EXPECT_EQ(capturedEvents(*adapter, joined)[0].timestamp, openedAt);
    // Opened with false, the preview is not reported, so the count stays at 2.
    runtime->beginShareImagePreview(false);
    EXPECT_EQ(capturedEvents(*adapter, joined).size(), 2u);
}

TEST_F(ApplicationRuntimeShareTests, AFailedRenderKeepsThePreviewOpenInItsFailedState) {
    ApplicationRuntime::Dependencies dependencies;
    dependencies.shareImageRender = &failingRender;
    const auto runtime = makeRuntime(configuration(), dependencies);
    // The preview is already open when this call returns, before the task is awaited. The
    // rendering error comes out through the task, so whoever awaits it has to handle it.
    const auto showing = runtime->showShareImagePreview();
    EXPECT_TRUE(runtime->isShareImagePreviewPresented());
    try {
        awaitTask(showing);
        ADD_FAILURE() << "no error";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::renderingFailed);
    }
    EXPECT_TRUE(runtime->isShareImagePreviewPresented());
    // A failed preview still holds its month, which goes when the preview is dismissed.
    EXPECT_TRUE(runtime->sharedMonth().has_value());
    EXPECT_EQ(runtime->visibleShareImagePreview(), std::nullopt);
    runtime->dismissShareImagePreview();
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
    EXPECT_EQ(runtime->sharedMonth(), std::nullopt);
}

TEST_F(ApplicationRuntimeShareTests, SavingThroughThePanelCountsOnlyAWrittenFile) {
    const auto adapter = capturingAdapter();
    auto dependencies = participating(adapter);
    // Shared by the test and the destination step, so that changing it between two saves changes
    // the next answer. It starts empty, which the save takes as a cancelled panel.
    auto answer = std::make_shared<std::optional<Path>>();
    // The value is read when a save asks, not when the lambda is made.
    dependencies.shareImageDestination = [answer](std::string) { return answerLater(*answer); };
    const auto runtime = makeRuntime(configuration(), dependencies);
    const auto joined = joinTelemetry(*runtime, *adapter);
    awaitTask(runtime->showShareImagePreview());

    awaitTask(runtime->saveSharePNG()); // cancelled
    EXPECT_TRUE(runtime->visibleShareImagePreview().has_value());
    EXPECT_THAT(eventNames(*adapter, joined), ElementsAre("share_preview_opened"));

    *answer = folder() / "chosen.png";
    // The cancelled save left the preview ready, so a second one can run without opening it again.
    awaitTask(runtime->saveSharePNG());
    EXPECT_TRUE(std::filesystem::exists(folder() / "chosen.png"));
    EXPECT_EQ(runtime->savedSharePNGFileName(), "chosen.png");
    EXPECT_THAT(eventNames(*adapter, joined), ElementsAre("share_preview_opened", "image_saved"));
}

// The preview closed while its save asks for a file withdraws the question: an answer could no longer be saved, and
// the panel would take one for nothing. The next preview's save can ask afresh.
TEST_F(ApplicationRuntimeShareTests, ClosingThePreviewWithdrawsTheQuestionItsSaveAsks) {
    auto dependencies = participating(capturingAdapter());
    auto withdrawn = std::make_shared<int>(0);
    // A lambda's captures live in the lambda object and not in the coroutine's frame. The object
    // that was called therefore has to outlive the suspended coroutine, or the counter would be
    // reached through a dead closure.
    dependencies.shareImageDestination = [withdrawn](std::string) -> Task<std::optional<Path>> {
        try {
            // An hour is far longer than the test runs, so the wait ends by cancellation, which
            // arrives here as CancellationError. It is counted and thrown on, so that the save
            // learns of it too.
            co_await sleepFor(3600);
        } catch (const CancellationError&) {
            ++*withdrawn;
            throw;
        }
        co_return std::nullopt;
    };
    const auto runtime = makeRuntime(configuration(), dependencies);
    awaitTask(runtime->showShareImagePreview());
    const Task<void> saving = runtime->saveSharePNG();
    // canExport turns false once the save is under way. Dismissing before that would not show that
    // a question already asked is withdrawn.
    ASSERT_TRUE(runEventLoopUntil([&] { return !runtime->sharePreview().canExport(); })) << "the save never asked";
    runtime->dismissShareImagePreview();
    // awaitTask passes on an error its task ended with, so getting past this line shows that the
    // save ends quietly when its question is withdrawn.
    awaitTask(saving);
    EXPECT_EQ(*withdrawn, 1);

    awaitTask(runtime->showShareImagePreview());
    // The next preview must not inherit the busy state of the withdrawn save.
    EXPECT_TRUE(runtime->sharePreview().canExport());
}

TEST_F(ApplicationRuntimeShareTests, TheDefaultStepsRenderTheImageOnAWorker) {
    const auto runtime = makeRuntime(configuration());
    // No render step is handed in, so the runtime's own rendering runs, and the wait is given up
    // to 60 seconds.
    awaitTask(runtime->showShareImagePreview(), std::chrono::seconds(60));
    const auto preview = runtime->visibleShareImagePreview();
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->imagePixelSize.width, 2800);
    EXPECT_EQ(preview->pngByteCount, runtime->shareImagePNGData()->size());
    // PNG data begins with the byte 0x89 and the letters PNG. The escape ends before the P because
    // that is not a hexadecimal digit.
    EXPECT_TRUE(runtime->shareImagePNGData()->startsWith("\x89PNG"));

    // No save panel handed in: a panel save is a cancelled one, and the preview stays ready.
    awaitTask(runtime->saveSharePNG());
    EXPECT_EQ(runtime->savedSharePNGFileName(), std::nullopt);
    EXPECT_TRUE(runtime->visibleShareImagePreview().has_value());
}

TEST_F(ApplicationRuntimeShareTests, EventsPassOnlyWhileParticipatingAndCarryTheSharedProperties) {
    const auto adapter = capturingAdapter();
    {
        // Every run: no participation, so even a present adapter hears nothing.
        ApplicationRuntime::Dependencies dependencies;
        dependencies.productTelemetryAdapter = adapter;
        makeRuntime(configuration(), dependencies)
            ->captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
        // Nor while the choice is open, or after declining.
        const auto undecided = makeRuntime(configuration(), participating(adapter));
        undecided->captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
        undecided->declineProductTelemetry();
        undecided->captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
        EXPECT_TRUE(adapter->effects().empty());
    }
    const auto runtime = makeRuntime(configuration(), participating(adapter));
    const auto joined = joinTelemetry(*runtime, *adapter);
    // Of the three properties passed, action is kept as given, platform is replaced by the
    // runtime's own value and note is dropped.
    runtime->captureProductTelemetryEvent(ProductTelemetryEventName::milestoneBannerHandled,
                                          {{"action", ProductTelemetryPropertyValue::string("clicked")},
                                           {"platform", ProductTelemetryPropertyValue::string("linux")},
                                           {"note", ProductTelemetryPropertyValue::string("not allowed")}});
    // An event missing what its name requires is dropped.
    runtime->captureProductTelemetryEvent(ProductTelemetryEventName::milestoneBannerHandled);
    const auto events = capturedEvents(*adapter, joined);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timestamp, now);
    const auto& properties = events[0].properties;
    EXPECT_EQ(properties.at("action"), ProductTelemetryPropertyValue::string("clicked"));
    EXPECT_EQ(properties.at("platform"), ProductTelemetryPropertyValue::string("macOS"));
    EXPECT_EQ(properties.at("app_version"), ProductTelemetryPropertyValue::string("1.0.0"));
    EXPECT_EQ(properties.at("cpu_architecture"), ProductTelemetryPropertyValue::string("apple_silicon"));
    // The kernel's major version.
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    // atoll reads the leading digits and stops at the first other character, so a release such as
    // 24.6.0 gives 24.
    EXPECT_EQ(properties.at("os_major_version"), ProductTelemetryPropertyValue::integer(std::atoll(system.release)));
    // The event's own action and the four shared properties: platform, app_version,
    // cpu_architecture and os_major_version.
    EXPECT_EQ(properties.size(), 5u);

    // Without a known version the event goes without one.
    auto unversioned = configuration();
    unversioned.applicationMetadata->appVersion.reset();
    // A separate adapter keeps this runtime's events apart from those counted above.
    const auto other = capturingAdapter();
    const auto unversionedRuntime = makeRuntime(unversioned, participating(other));
    const auto otherJoined = joinTelemetry(*unversionedRuntime, *other);
    // The instant given here replaces the default, which for the event above was the current one.
    unversionedRuntime->captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened, {},
                                                     noonOf(2026, 1, 1));
    const auto otherEvents = capturedEvents(*other, otherJoined);
    ASSERT_EQ(otherEvents.size(), 1u);
    // statisticsOpened is sent without properties of its own, so the four shared ones less
    // app_version leave 3.
    EXPECT_EQ(otherEvents[0].properties.size(), 3u);
    EXPECT_FALSE(otherEvents[0].properties.contains("app_version"));
    EXPECT_EQ(otherEvents[0].timestamp, noonOf(2026, 1, 1));
}

} // namespace
