/*
 * Drives SharePreview through opening, rendering, saving and failing, with each slow step under
 * the test's control. The fixture hands the preview its own render, write, panel and wait steps;
 * they record their calls, and renders and panel answers are held back by gates. A test usually
 * opens a month, opens a gate, runs the event loop and then checks the state, the files and the
 * notification counts. Two tests at the end do without the fixture and use the real file writing
 * and the default steps.
 */
#include "Presentation/Sharing/ShareMonthImageRenderer.h"
#include "Presentation/Sharing/ShareMonthSamples.h"
#include "Presentation/Sharing/SharePreview.h"
#include "Support/EventLoop.h"

#include "Platform/Task.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace ShareMonthSamples;
using Result = RenderedShareImage;
using Path = std::filesystem::path;

// Something the test opens when it wants a step to finish.
struct Gate {
    bool opened = false;
};

// Polls every 2 milliseconds, so opening a gate takes effect once the event loop has run again.
// The gate is held by value, which keeps it alive even if the fixture has replaced its own pointer
// meanwhile.
Task<void> waitFor(std::shared_ptr<Gate> gate) {
    while (!gate->opened) {
        co_await sleepFor(0.002);
    }
}

// The bytes contain the title, so a result shows which month it was rendered from. The size is
// that of a month with rows of 88 points.
Result fakeResult(const VisibleShareMonth& month) {
    return {QByteArray("png of ") + QByteArray::fromStdString(month.monthTitle), {2800, 1828}};
}

// Whether the render fails is settled when it starts. The month is taken by value because the
// coroutine outlives the call that began it.
Task<Result> gatedRender(std::shared_ptr<Gate> gate, VisibleShareMonth month, bool fails) {
    co_await waitFor(gate);
    if (fails) {
        throw std::runtime_error("no bitmap");
    }
    co_return fakeResult(month);
}

// The answer is read after the gate opens, so a test may still set it while the panel is showing.
Task<std::optional<Path>> gatedAnswer(std::shared_ptr<Gate> gate, std::shared_ptr<std::optional<Path>> answer) {
    co_await waitFor(gate);
    co_return *answer;
}

VisibleShareMonth monthTitled(std::string title) {
    auto month = emptySeptember();
    month.monthTitle = std::move(title);
    return month;
}

Calendar gregorian() {
    return Calendar::gregorian("en_US", "America/New_York", 1);
}

// Tests hold their previews as local variables, so these are gone before the fixture whose members
// their steps use.
class SharePreviewTests : public testing::Test {
protected:
    // Opens the gates so that suspended renders and panels can finish, then gives them time on the
    // event loop. The second, shorter run handles what the workers delivered last.
    void TearDown() override {
        for (const auto& gate : renders) {
            gate->opened = true;
        }
        panelGate->opened = true;
        runEventLoopFor(std::chrono::milliseconds(20));
        backgroundWorkers().waitForDone();
        runEventLoopFor(std::chrono::milliseconds(5));
    }

    // A preview whose renders finish when their gates open, whose panel answers `panelAnswer` when
    // `panelGate` opens, and whose writes go to files unless `writeFails`.
    std::unique_ptr<SharePreview> makePreview(Calendar calendar = gregorian()) {
        // The first calendar is the one a test may vary; the second stays Gregorian.
        auto preview = std::make_unique<SharePreview>(
            std::move(calendar), gregorian(),
            [this](VisibleShareMonth month) {
                // Each render gets its own gate, so renders[0] belongs to the first opening and
                // the tests can finish them in any order.
                renders.push_back(std::make_shared<Gate>());
                return gatedRender(renders.back(), std::move(month), renderFails);
            },
            [this](const QByteArray& data, const Path& file) {
                // Noted before the failure is thrown, so the list holds attempts and not just
                // files that were written.
                writes.push_back(file);
                if (writeFails) {
                    throw std::runtime_error("disk full");
                }
                SharePreview::writeAtomically(data, file);
            },
            [this](std::string suggestedName) {
                suggestedNames.push_back(suggestedName);
                // Uses the gate that is current when the panel opens; replacing panelGate later
                // affects the next panel alone.
                return gatedAnswer(panelGate, panelAnswer);
            },
            [this](double seconds) {
                // The unscaled seconds are recorded and the scaled wait is started. A copy of the
                // task stays in the list, so a test can await the very wait the preview is using
                // and see it finish or be cancelled.
                sleptSeconds.push_back(seconds);
                sleeps.push_back(SharePreview::sleepSeconds(seconds * sleepScale));
                return sleeps.back();
            });
        QObject::connect(preview.get(), &SharePreview::stateChanged, [this] { ++stateChanges; });
        QObject::connect(preview.get(), &SharePreview::exportFailureChanged, [this] { ++failureChanges; });
        QObject::connect(preview.get(), &SharePreview::selectionIDChanged, [this] { ++selectionChanges; });
        QObject::connect(preview.get(), &SharePreview::savedFileNameChanged, [this] { ++savedNameChanges; });
        return preview;
    }

    // Returns a preview that has finished rendering and can export. It opens the newest gate,
    // which works because open() starts the render step before it returns.
    std::unique_ptr<SharePreview> readyPreview(const VisibleShareMonth& month) {
        auto preview = makePreview();
        preview->open(month);
        renders.back()->opened = true;
        EXPECT_TRUE(runEventLoopUntil([&] { return std::holds_alternative<SharePreview::Ready>(preview->state()); }));
        return preview;
    }

    Path file(const std::string& name) const { return Path(folder.path().toStdString()) / name; }

    QTemporaryDir folder;
    std::vector<std::shared_ptr<Gate>> renders;
    // Read when a render starts, so it has to be set before open().
    bool renderFails = false;
    std::vector<Path> writes;
    bool writeFails = false;
    std::vector<std::string> suggestedNames;
    std::shared_ptr<Gate> panelGate = std::make_shared<Gate>();
    // Empty at first, which stands for a cancelled panel.
    std::shared_ptr<std::optional<Path>> panelAnswer = std::make_shared<std::optional<Path>>();
    // The waits of the failure messages, as the preview started them, and the seconds each asked for; each lasts
    // `sleepScale` times that.
    std::vector<Task<void>> sleeps;
    std::vector<double> sleptSeconds;
    // Read when a wait starts, so it has to be set before the failure that is to be shortened.
    double sleepScale = 1.0;
    int stateChanges = 0;
    int failureChanges = 0;
    int selectionChanges = 0;
    int savedNameChanges = 0;
};

TEST_F(SharePreviewTests, OpeningPreparesTheMonthAndARenderOfAnEarlierSessionChangesNothing) {
    auto preview = makePreview();
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Closed{}));

    const auto august = monthTitled("Aug 2026");
    const auto september = monthTitled("Sep 2026");
    preview->open(august);
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Preparing{august}));
    preview->open(september);
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Preparing{september}));
    EXPECT_FALSE(preview->canExport());

    // Finishes the render of the replaced session. The 30 milliseconds are many polls of the gate,
    // so a late result would have had time to show.
    renders[0]->opened = true;
    runEventLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Preparing{september}));

    renders[1]->opened = true;
    ASSERT_TRUE(runEventLoopUntil([&] { return !std::holds_alternative<SharePreview::Preparing>(preview->state()); }));
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Ready{september, fakeResult(september)}));
    EXPECT_TRUE(preview->canExport());
}

// Closing a closed preview still notifies state and failure each time, while the selection and the
// saved name stay silent because they were already empty.
TEST_F(SharePreviewTests, StateAndFailureNotifyOnEveryAssignmentTheOthersOnlyOnChange) {
    auto preview = makePreview();
    preview->close();
    preview->close();
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(failureChanges, 2);
    EXPECT_EQ(selectionChanges, 0);
    preview->open(monthTitled("Sep 2026"));
    EXPECT_EQ(savedNameChanges, 0);
    EXPECT_EQ(stateChanges, 4); // closed again, then preparing
}

TEST_F(SharePreviewTests, AFailedRenderFailsThePreviewAndItsWaiters) {
    auto preview = makePreview();
    renderFails = true;
    const auto month = monthTitled("Sep 2026");
    preview->open(month);
    // Asked for before the gate opens, so it really waits. The renderer's own error does not reach
    // it; it gets renderingFailed instead.
    const auto waiter = preview->preparedImage();
    renders.back()->opened = true;
    try {
        awaitTask(waiter);
        FAIL() << "the render failed";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::renderingFailed);
    }
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Failed{month}));
    EXPECT_FALSE(preview->canExport());
}

// Waiters may come before or after the image is ready and get the same result. Without a session,
// or when the session closes under them, they fail with previewUnavailable.
TEST_F(SharePreviewTests, SeveralWaitersGetTheImageAndAClosedSessionFailsThem) {
    auto preview = makePreview();
    try {
        awaitTask(preview->preparedImage());
        FAIL() << "no session";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::previewUnavailable);
    }

    const auto month = monthTitled("Sep 2026");
    preview->open(month);
    const auto first = preview->preparedImage();
    const auto second = preview->preparedImage();
    renders.back()->opened = true;
    EXPECT_EQ(awaitTask(first), fakeResult(month));
    EXPECT_EQ(awaitTask(second), fakeResult(month));
    EXPECT_EQ(awaitTask(preview->preparedImage()), fakeResult(month));

    // Opening the same month again starts a new session with a new render, so this waiter does not
    // get the earlier image.
    preview->open(month);
    const auto interrupted = preview->preparedImage();
    preview->close();
    renders.back()->opened = true;
    try {
        awaitTask(interrupted);
        FAIL() << "the preview was closed";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::previewUnavailable);
    }
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Closed{}));
}

TEST_F(SharePreviewTests, SavingThroughThePanelWritesTheFileAndClosesThePreview) {
    const auto month = monthTitled("Sep 2026");
    auto preview = readyPreview(month);
    *panelAnswer = file("september.png");

    // Runs as far as the panel and stops there. The selection ID marks the open panel and blocks a
    // second export.
    const auto saving = preview->exportImage();
    EXPECT_FALSE(saving.isDone());
    ASSERT_TRUE(preview->selectionID().has_value());
    EXPECT_FALSE(preview->canExport());
    // Finished at once with false, and no second panel was asked for a name.
    const auto again = preview->exportImage();
    EXPECT_TRUE(again.isDone());
    EXPECT_FALSE(again.result());
    ASSERT_EQ(suggestedNames.size(), 1u);
    // Year and month, an underscore and eight hexadecimal digits. The digits are matched by
    // pattern because the test does not know them in advance.
    EXPECT_TRUE(
        QRegularExpression("^2026-09_[0-9a-f]{8}\\.png$").match(QString::fromStdString(suggestedNames[0])).hasMatch())
        << suggestedNames[0];

    panelGate->opened = true;
    EXPECT_TRUE(awaitTask(saving));
    QFile written(QString::fromStdString(file("september.png").string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), fakeResult(month).pngData);
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Closed{}));
    EXPECT_EQ(preview->savedFileName(), "september.png");
    EXPECT_EQ(preview->selectionID(), std::nullopt);
    EXPECT_EQ(preview->exportFailure(), std::nullopt);

    preview->open(month);
    // The saved name belongs to the last export and is cleared by the next opening.
    EXPECT_EQ(preview->savedFileName(), std::nullopt);
}

TEST_F(SharePreviewTests, APanelAnswerForAClosedOrCancelledSelectionWritesNothing) {
    const auto month = monthTitled("Sep 2026");
    auto preview = readyPreview(month);
    *panelAnswer = file("late.png");
    // The panel will answer with a valid path, but closing drops the selection first, so the late
    // answer must not create a file.
    const auto closedMeanwhile = preview->exportImage();
    preview->close();
    EXPECT_EQ(preview->selectionID(), std::nullopt);
    panelGate->opened = true;
    EXPECT_FALSE(awaitTask(closedMeanwhile));
    EXPECT_TRUE(writes.empty());

    preview = readyPreview(month);
    // The old gate is already open, so a new one is needed to hold the second panel. The emptied
    // answer makes that panel a cancelled one.
    panelGate = std::make_shared<Gate>();
    panelAnswer->reset();
    const auto cancelled = preview->exportImage();
    panelGate->opened = true;
    EXPECT_FALSE(awaitTask(cancelled));
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(preview->selectionID(), std::nullopt);
    EXPECT_EQ(preview->exportFailure(), std::nullopt);
    // Cancelling is not a failure: no message appears, and the image stays ready for another try.
    EXPECT_TRUE(std::holds_alternative<SharePreview::Ready>(preview->state()));
    EXPECT_TRUE(preview->canExport());
}

TEST_F(SharePreviewTests, ExportingToAFileNeedsAReadyImage) {
    auto preview = makePreview();
    EXPECT_THROW(preview->exportImage(file("none.png")), ShareMonthImageError);
    preview->open(monthTitled("Sep 2026"));
    EXPECT_THROW(preview->exportImage(file("none.png")), ShareMonthImageError);
    EXPECT_TRUE(writes.empty());
    // Without a ready image the panel version answers false and shows no panel, while the version
    // with a path throws.
    EXPECT_FALSE(awaitTask(preview->exportImage()));
    EXPECT_TRUE(suggestedNames.empty());

    const auto month = monthTitled("Sep 2026");
    preview = readyPreview(month);
    // This version needs neither panel nor event loop: the file is there when the call returns.
    preview->exportImage(file("direct.png"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file("direct.png").string())));
    EXPECT_EQ(preview->savedFileName(), "direct.png");
    EXPECT_EQ(preview->state(), SharePreview::State(SharePreview::Closed{}));
}

// Each failure shows its message for three seconds of its own: a newer failure stops the older one's clock, and the
// older one's dismissal leaves the newer message. The waits are shortened, so that a busy machine cannot change what
// the test sees.
TEST_F(SharePreviewTests, AFailedWriteShowsItsMessageForThreeSecondsFromEachFailure) {
    // Three seconds become 30 milliseconds, while sleptSeconds still shows the 3.0 that was asked
    // for.
    sleepScale = 0.01;
    const auto month = monthTitled("Sep 2026");
    auto preview = readyPreview(month);
    writeFails = true;
    EXPECT_THROW(preview->exportImage(file("a.png")), std::runtime_error);
    ASSERT_TRUE(preview->exportFailure().has_value());
    EXPECT_EQ(preview->exportFailure()->message, "Image export failed. Please try again.");
    EXPECT_TRUE(std::holds_alternative<SharePreview::Ready>(preview->state()));
    EXPECT_EQ(sleptSeconds, std::vector<double>{3.0});
    const auto first = preview->exportFailure()->id;

    *panelAnswer = file("b.png");
    panelGate->opened = true;
    // Through the panel a failed write comes back as false, where the direct export above throws.
    // Both set a message and start a wait.
    EXPECT_FALSE(awaitTask(preview->exportImage()));
    EXPECT_EQ(sleptSeconds, (std::vector<double>{3.0, 3.0}));
    // The second failure cancelled the first wait, so the old clock cannot remove the new message.
    EXPECT_THROW(awaitTask(sleeps[0]), CancellationError);
    ASSERT_TRUE(preview->exportFailure().has_value());
    EXPECT_NE(preview->exportFailure()->id, first);
    // Naming a failure that is no longer shown does nothing; the current one has another ID.
    preview->dismissExportFailure(first);
    EXPECT_TRUE(preview->exportFailure().has_value());

    awaitTask(sleeps[1]);
    ASSERT_TRUE(runEventLoopUntil([&] { return !preview->exportFailure().has_value(); }));
    EXPECT_TRUE(std::holds_alternative<SharePreview::Ready>(preview->state()));
}

// A failure message's wait ends with the message when it is dismissed, and with the preview when that goes.
TEST_F(SharePreviewTests, AFailuresWaitEndsWithTheFailureOrWithThePreview) {
    auto preview = readyPreview(monthTitled("Sep 2026"));
    writeFails = true;
    EXPECT_THROW(preview->exportImage(file("a.png")), std::runtime_error);
    ASSERT_EQ(sleeps.size(), 1u);
    // Without an ID the current message goes, whichever it is.
    preview->dismissExportFailure();
    EXPECT_THROW(awaitTask(sleeps[0]), CancellationError);

    EXPECT_THROW(preview->exportImage(file("b.png")), std::runtime_error);
    ASSERT_EQ(sleeps.size(), 2u);
    // Destroying the preview has to cancel the wait, or it would go on for a message that no
    // longer has an owner.
    preview.reset();
    EXPECT_THROW(awaitTask(sleeps[1]), CancellationError);
}

TEST_F(SharePreviewTests, SuggestedNamesUseTheGregorianMonthOfTheFirstDay) {
    auto preview = makePreview(Calendar("chinese", "zh_CN", "Asia/Shanghai", 2));
    // The days are still those of September. The expected name says February, so it follows
    // yearMonth and not the grid.
    auto month = emptySeptember();
    month.yearMonth = YearMonth{78, 43, 1, false}; // the first month of the year that began on 17 February 2026
    preview->open(month);
    renders.back()->opened = true;
    ASSERT_TRUE(runEventLoopUntil([&] { return preview->canExport(); }));
    const auto saving = preview->exportImage();
    ASSERT_EQ(suggestedNames.size(), 1u);
    EXPECT_TRUE(
        QRegularExpression("^2026-02_[0-9a-f]{8}\\.png$").match(QString::fromStdString(suggestedNames[0])).hasMatch())
        << suggestedNames[0];
    // Closing first makes the pending export end with false once the panel's gate is opened.
    preview->close();
    panelGate->opened = true;
    EXPECT_FALSE(awaitTask(saving));
}

TEST(SharePreviewWriteTests, WritesWholeFilesOrLeavesTheDestinationAlone) {
    QTemporaryDir folder;
    const Path target = Path(folder.path().toStdString()) / "image.png";
    SharePreview::writeAtomically(QByteArray("first"), target);
    // An existing file is replaced in full.
    SharePreview::writeAtomically(QByteArray("second"), target);
    QFile written(QString::fromStdString(target.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "second");

    const Path directory = Path(folder.path().toStdString()) / "folder.png";
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(directory.string())));
    // A folder in the place of the file makes the write fail and has to survive it. A missing
    // parent folder fails as well and is not created.
    EXPECT_THROW(SharePreview::writeAtomically(QByteArray("image"), directory), std::runtime_error);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(directory.string())).isDir());
    EXPECT_THROW(SharePreview::writeAtomically(QByteArray("image"), Path(folder.path().toStdString()) / "no" / "x.png"),
                 std::runtime_error);
    // The exact listing also shows that neither success nor failure leaves a temporary file
    // behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({"folder.png", "image.png"}));
}

// No steps are passed in, so the real renderer runs. The generous limit of 60 seconds is for slow
// machines.
TEST(SharePreviewDefaultStepsTests, RendersOnAWorkerAndBecomesReady) {
    SharePreview preview(gregorian(), gregorian());
    const auto month = busySeptember();
    preview.open(month);
    const auto image = preview.preparedImage();
    const auto result = awaitTask(image, std::chrono::seconds(60));
    // A day with eight lines raises the six rows from 88 to 94 points. That adds 36 points, or 72
    // pixels, to the 1828 of an empty month.
    EXPECT_EQ(result.pixelSize, (VisibleElementSize{2800, 1900}));
    EXPECT_EQ(preview.state(), SharePreview::State(SharePreview::Ready{month, result}));
    // Rendering the same month twice must give the same bytes.
    EXPECT_EQ(result, ShareMonthImageRenderer::render(month));
}

} // namespace
