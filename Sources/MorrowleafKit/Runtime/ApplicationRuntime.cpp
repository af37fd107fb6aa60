/*
 * Builds the working parts of a run around one store and answers for their state. The constructors
 * settle the clock, open the store, create the parts that work on it, and then forward those
 * parts' signals as the runtime's own. Setters hand their new values to assign, while many getters
 * read straight from the recording's snapshot or the share preview's state. Changes the store
 * refuses come back as signals and are turned into texts a person can act on. The index getters at
 * the end keep caches stamped with the store's generation number, so a single record change can be
 * followed instead of everything being rebuilt.
 */
#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"
#include "Core/SeptemberScreenshotData.h"
#include "Platform/FileLockHolder.h"
#include "Platform/Text.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace {

// Takes the place of the published date's month in a screenshot run, so the calendar and the
// statistics both open here whatever the day is.
const YearMonth screenshotMonth{std::nullopt, 2026, 9, false};

// The titles of the store's alert: a change the store refused, and one it made though the disk reported an error.
constexpr std::string_view unsavedChangeTitle = "Unable to save";
constexpr std::string_view diskErrorAfterChangeTitle = "Saved, but the disk reported an error";

// The clock of a run: the given provider, else the configuration's fixed instant, else the system time.
std::function<Instant()> instantProvider(std::function<Instant()> provider, const ApplicationConfiguration& config) {
    // An empty std::function tests false, so a caller that passes none falls through to the next
    // source.
    if (provider) {
        return provider;
    }
    if (config.currentInstant) {
        // The lambda holds its own copy of the instant, because config is a reference that may be
        // gone when the clock is read. Time stands still on this clock: each reading gives the
        // same instant.
        return [fixed = *config.currentInstant] { return fixed; };
    }
    return [] { return Instant::now(); };
}

// What the person reads when a -journal lies beside the data file that Quillory did not let SQLite undo a save with
// (put there by a tool that syncs or restores folders, or left by another copy), or a -wal it did not let SQLite take
// in: nothing was lost or changed, and the change works once it is out of the way.
std::string refusedJournalText(const ModelStoreError::RefusedJournal& journal,
                               const std::function<std::string(std::string_view)>& path) {
    using Reason = ModelStoreError::RefusedJournal::Reason;
    // `path` decides how the name is written, so the same wording serves the drawn text and the
    // plain one. It is applied once here, and the result goes into each sentence that names the
    // file.
    const std::string name = path(journal.path);
    const std::string found = "This change was not saved: a file named " + name +
                              " lies beside Quillory's data file, the journal of a save that was cut short";
    const std::string leftAlone = " Quillory left both files as they are, and nothing was changed.";
    const std::string moveIt = " Move " + name + " out of that folder, then try the change again.";
    // Where nothing tells whose the journal is, the person knows where it came from.
    const std::string eitherWay =
        " If another program (the sqlite3 tool, a script, a database browser) was changing the data file when it "
        "stopped, open the data file once in that program, or in any SQLite tool, with " +
        name +
        " beside it: that undoes the program's unfinished change. If the journal came with a copy or a backup of "
        "the file, or from another file, move it out of that folder. Then try the change again.";
    // Reasons that need their own advice return inside the switch. notTheFilesOwn breaks out to
    // the general text after it, which is also where a value outside the listed cases would end.
    switch (journal.reason) {
    case Reason::notTheFilesOwn:
        break;
    case Reason::ownerUnknown:
        // Does not start from `found`, which calls the file the journal of a cut-short save: here
        // it comes from another program's change, and the advice has to cover both a genuine
        // unfinished change and a stray copy.
        return "This change was not saved: a file named " + name +
               " lies beside Quillory's data file, the journal of a change that another SQLite program (or an earlier "
               "version of Quillory) was making when it stopped. It carries no mark of Quillory's, and nothing tells "
               "whether it belongs to the data file as it is now, so Quillory undid nothing with it." +
               leftAlone + eitherWay;
    case Reason::wouldDamage:
        return found + ". Undoing that save with it, tried first on a copy, leaves the data file damaged (" +
               journal.detail + "): it does not belong to the data file as it is now." + leftAlone + moveIt;
    case Reason::unreadable:
        return found + ", and Quillory cannot read it (" + journal.detail +
               ") to tell whether it belongs to the data file." + leftAlone +
               " Make it readable for you, then try the change again. If it came with a copy or a backup of the file, "
               "or from another file, move it out of that folder instead.";
    // The journal itself is not judged here, only the trial on a copy failed, so the advice is to
    // make room and try again, not to move the journal away.
    case Reason::untried:
        return found +
               ". Quillory undoes such a save on a copy in the temporary folder first, to be sure it leaves the data "
               "file sound, and that could not be done (" +
               journal.detail + ")." + leftAlone + " Make room in the temporary folder, then try the change again.";
    // moveIt would do harm here: the data file may hold part of the cut save, and moving the
    // journal out alone would leave it that way. The text therefore asks for the whole journal or
    // a backup instead.
    case Reason::incomplete:
        return found +
               ", and it belongs to the data file, but it is incomplete: it ends before the pages its header says it "
               "keeps, as a copy stopped before its end leaves it. Quillory cannot undo that save with it." +
               leftAlone +
               " If the whole journal is still where it was copied from, put it in place of this one, then try the "
               "change again. Otherwise quit Quillory and put back a backup of the data file: moved out alone, this "
               "journal leaves the file as the cut save left it, which may hold part of that save.";
    case Reason::namesAnotherFile:
        return found +
               ", but it ends with the name of another file, which undoing that save with it would delete. Quillory's "
               "saves never write such a name: another program wrote it, in a change to several files at once, or it "
               "was made up." +
               leftAlone + eitherWay;
    case Reason::writeAheadLog:
        return "This change was not saved: a file named " + name +
               " lies beside Quillory's data file, an SQLite write-ahead log, though the data file keeps every change "
               "in itself and has no such log. It was made on another copy of the data file or on an earlier state of "
               "it, and taking it in would set saved changes back or damage the file." +
               leftAlone + moveIt;
    }
    return found +
           ". It does not belong to the data file as it is now: it was made on another copy of the file, on an "
           "earlier state of it, or on another file, and undoing that save with it would lose changes or damage the "
           "file." +
           leftAlone + moveIt;
}

// What the person reads when the store itself failed a change, with the paths and the program named in it given by
// `path` (set apart for drawing, or as they are). A file gone from its path is news a person must have before quitting:
// a start as usual opens whatever lies at that path then, or makes a new, empty file there.
std::string storeFailureText(const ModelStoreError& error, const std::function<std::string(std::string_view)>& path) {
    // The holder lets go in the end, and then the same change works.
    const std::string onceItLetsGo = " Nothing was changed. Once that program has let go of the file, try the change "
                                     "again: it will be saved then. If it does not let go, quit that program first.";
    // The cases are tested from the most specific advice to the least. Both lock cases end with
    // onceItLetsGo, since the same change can succeed later without the person touching the file.
    if (error.errorCase() == ModelStoreError::Case::lockedElsewhere) {
        // SQLite gives up after its wait.
        return "This change was not saved: " + FileLockHolder::anotherProgram(error.lockHolder(), path) +
               " has Quillory's data file open and kept it busy for longer than Quillory waits." + onceItLetsGo;
    }
    if (error.errorCase() == ModelStoreError::Case::keptInWriteAheadLog) {
        return "This change was not saved: " + FileLockHolder::anotherProgram(error.lockHolder(), path) +
               " has Quillory's data file open in write-ahead-log (WAL) mode, which keeps changes in a separate file "
               "beside it. Quillory keeps every change in the data file itself, and can switch it back only while no "
               "other program has it open." +
               onceItLetsGo;
    }
    // Both conditions are needed because the journal's details are optional. A foreignJournal
    // error without them goes on to the next test and gets the general text with the error's own
    // message.
    if (error.errorCase() == ModelStoreError::Case::foreignJournal && error.refusedJournal()) {
        return refusedJournalText(*error.refusedJournal(), path);
    }
    // Past this point the error is storeMoved, and the rest only works out which of its texts
    // fits.
    if (error.errorCase() != ModelStoreError::Case::storeMoved) {
        return "The change could not be saved: " + error.message();
    }
    const std::optional<ModelStoreError::Move>& move = error.move();
    // Without the move's details no path can be named, so the text states what happened and gives
    // no instructions.
    if (!move) {
        return "Quillory's data file was moved, replaced or deleted while Quillory was open, so this change was not "
               "saved.";
    }
    // Two facts choose among the four texts below: whether the file is known to lie at a different
    // path now, and whether another file has taken the old one. A file moved from /a/x to /b/x
    // with nothing left at /a/x gets the second text, which warns that a usual start would make an
    // empty file at /a/x. If `now` is absent or equals openedAt, one of the last two texts is
    // used.
    const std::string openedAt = path(move->openedAt);
    // Left unfinished on purpose of grammar: each text adds its own ending, such as "it." or "your
    // file.", so the trailing space must stay.
    const std::string configured = "start Quillory with a launch configuration file whose storeURL names ";
    // Still on this disk: moved back, the next change is saved.
    if (move->now && *move->now != move->openedAt) {
        const std::string now = path(*move->now);
        // The other file has to be moved away first, as two files cannot share the old path. The
        // text gives the steps in that order.
        if (move->otherFileAtOpenedPath) {
            return "Quillory's data file was moved to " + now +
                   " while Quillory was open, and another file now lies at " + openedAt +
                   ", so this change was not saved. If you quit and start Quillory as usual, it will open that other "
                   "file. To go on with your records, move the other file out of the way and this one back to " +
                   openedAt + ", then try the change again; or " + configured + "this file where it is now.";
        }
        return "Quillory's data file was moved to " + now +
               " while Quillory was open, so this change was not saved. Move the file back to " + openedAt +
               ", then try the change again. If you quit and start Quillory as usual instead, it will make a new, "
               "empty data file at " +
               openedAt + "; to use the file where it is now, " + configured + "it.";
    }
    // Gone from this disk, or only another file there: what this process still has open can no longer be reached.
    if (move->otherFileAtOpenedPath) {
        // A copy put back there (from another disk, say) is a file of its own too: it may well be the person's.
        return "Quillory's data file at " + openedAt +
               " was replaced by another file, or taken away and put back as a copy, while Quillory was open, so this "
               "change was not saved. If you quit and start Quillory as usual, it will open the file that now lies "
               "at " +
               openedAt +
               ": if that is your data file put back, that is all it takes. If it is not, quit Quillory, move that "
               "file out of the way and put yours back at " +
               openedAt + " (from the other disk or a backup) before you start it again, or " + configured +
               "your file.";
    }
    // Here the person is told to quit before putting the file back, unlike in the texts for a file
    // still on this disk, because this process holds on to a file that the path no longer leads
    // to.
    return "Quillory's data file at " + openedAt +
           " was deleted or moved to another disk while Quillory was open, so this change was not saved. If you quit "
           "and start Quillory as usual, it will make a new, empty data file at " +
           openedAt + ". To go on with your records, quit Quillory and put the file back at " + openedAt +
           " (from the other disk or a backup) before you start it again, or " + configured +
           "the file where it is now.";
}

// What the person reads when a change is in the file and the disk reported an error only after that, in the sync that
// keeps the removal of its -journal: a power cut may still bring the -journal back, and the next start undo the change.
std::string diskErrorAfterChangeText(const ModelStoreError& error) {
    return "Your change was saved in Quillory's data file, but the disk reported an error as it finished: " +
           error.sqliteDetail() +
           ". Should the computer lose power or stop before the disk has written everything, the change may be "
           "undone when Quillory next starts. A disk that reports errors may be failing: keep a copy of Quillory's "
           "data file on another disk.";
}

} // namespace

// Makes a clock from the instant source and leaves the rest to the other constructor.
// configuration is copied, not moved, into the first argument: instantProvider reads it in the
// same argument list, whose order of evaluation is not fixed, so a move could empty it first.
ApplicationRuntime::ApplicationRuntime(ApplicationConfiguration configuration,
                                       std::function<Instant()> currentInstantProvider, bool septemberScreenshot,
                                       Dependencies dependencies, QObject* parent)
    : ApplicationRuntime(configuration,
                         CalendarDateClock::system(instantProvider(std::move(currentInstantProvider), configuration)),
                         septemberScreenshot, std::move(dependencies), parent) {}

// Does the whole setup on a ready clock. The order matters, because later parts are given earlier
// ones: the store comes before the recording, the date tracking before the starting month, and the
// month presentation before the statistics built on it. Signals are connected near the end, so
// what the parts emit while being built does not pass through the runtime.
ApplicationRuntime::ApplicationRuntime(ApplicationConfiguration configuration, CalendarDateClock calendarDateClock,
                                       bool septemberScreenshot, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)) {
    // Read from the member, since the parameter has been moved from by now.
    const Calendar calendar = m_configuration.calendar();
    const Calendar presentationCalendar = m_configuration.presentationCalendar();

    // The store, then its screenshot copy; from here on the store is the copy.
    m_persistence = std::make_unique<LocalPersistence>(m_configuration.storeURL, calendar, m_configuration.today.era,
                                                       preservesEraIdentity(m_configuration.calendarIdentifier),
                                                       m_configuration.legacyCalendarIdentifier);
    // The copy is made in full before the assignment destroys the store it was read from. Anything
    // that holds on to the store must be created after this point, or it would be left with the
    // destroyed one.
    if (septemberScreenshot) {
        m_persistence = SeptemberScreenshotData::makePersistence(*m_persistence, m_configuration);
    }

    m_dateFreshness = std::make_unique<CalendarDateFreshness>(
        calendar, m_configuration.today, m_configuration.usesSystemToday, std::move(calendarDateClock));
    const YearMonth month = septemberScreenshot ? screenshotMonth : m_dateFreshness->publishedDate().yearMonth();

    m_recording = std::make_unique<ActivityRecording>(*m_persistence, calendar);
    // Metadata in the configuration wins; the bundle is asked only when there is none.
    m_applicationMetadata = m_configuration.applicationMetadata ? *m_configuration.applicationMetadata
                                                                : ApplicationBundleMetadata::current();
    m_localStorageIdentity = m_persistence->installationIdentifier();

    // Dormant in every run: only a test hands these in. With a disclosure the choice is due.
    m_productTelemetryDisclosure = dependencies.productTelemetryDisclosure;
    // Neither starting value is participating, so applicationDidBecomeActive stops before its
    // telemetry steps until the participation changes.
    m_productTelemetryParticipation = m_productTelemetryDisclosure ? ProductTelemetryParticipation::undecided
                                                                   : ProductTelemetryParticipation::unavailable;
    m_telemetryIdentifier = dependencies.telemetryIdentifier;
    m_productTelemetryAdapter = dependencies.productTelemetryAdapter;

    m_monthPresentation = std::make_unique<CalendarMonthPresentation>(calendar, presentationCalendar);
    m_statisticsPresentation = std::make_unique<StatisticsPresentation>(*m_monthPresentation);
    m_selectedPage = PrimaryPage::calendar;
    m_selectedMonth = month;
    m_selectedStatisticsMonth = month;
    // The picker starts 49 years above the lowest supported year, not at today's. With a lower
    // bound of 1900 that would be 1949, and as blocks begin at multiples of 20, the year page
    // would start at 1940.
    const std::int64_t gregorianYear = supportedGregorianYearRange().lowerBound + 49;
    m_statisticsPickerDisplayedYear = gregorianYear;
    m_statisticsPickerYearBlockStart = yearBlockStart(gregorianYear);

    // Each function can be replaced on its own. One left empty falls back to SharePreview's, so
    // the preview does not receive an empty function from here.
    m_sharePreview = std::make_unique<SharePreview>(
        calendar, presentationCalendar,
        dependencies.shareImageRender ? dependencies.shareImageRender : &SharePreview::renderInBackground,
        dependencies.shareImageWrite ? dependencies.shareImageWrite : &SharePreview::writeAtomically,
        dependencies.shareImageDestination ? dependencies.shareImageDestination : &SharePreview::noDestination,
        dependencies.shareImageFailureSleep ? dependencies.shareImageFailureSleep : &SharePreview::sleepSeconds);

    m_persistedMilestoneRecognition = m_persistence->milestoneRecognition();

    // The specific signal goes out before the general stateChanged, so a listener can follow
    // either one change or all of them.
    connect(m_recording.get(), &ActivityRecording::snapshotChanged, this, [this] {
        Q_EMIT recordingSnapshotChanged();
        Q_EMIT stateChanged();
    });
    connect(m_recording.get(), &ActivityRecording::storeChangeFailed, this, [this](const ModelStoreError& error) {
        // The title and the drawn text are set before assign is called, so whatever assign sets
        // off already finds them matching the new feedback.
        m_storeFailureTitle = unsavedChangeTitle;
        m_storeFailureDrawnFeedback = storeFailureText(error, &Text::isolated);
        // The same message a second time with its paths untouched, for uses other than drawing,
        // where the marks that set a path apart would be in the way.
        assign(m_storeFailureFeedback,
               std::optional(storeFailureText(error, [](std::string_view path) { return std::string(path); })));
    });
    connect(m_recording.get(), &ActivityRecording::storeChangeMadeWithDiskError, this,
            [this](const ModelStoreError& error) {
                // Shares its fields with the refused change above, so the later of the two events
                // replaces the text of the earlier one.
                m_storeFailureTitle = diskErrorAfterChangeTitle;
                // This text is built without a path function, so the drawn and the plain version
                // are the same.
                m_storeFailureDrawnFeedback = diskErrorAfterChangeText(error);
                assign(m_storeFailureFeedback, std::optional(diskErrorAfterChangeText(error)));
            });
    connect(m_dateFreshness.get(), &CalendarDateFreshness::publishedDateChanged, this, [this] {
        Q_EMIT todayChanged();
        Q_EMIT stateChanged();
    });
    connect(m_sharePreview.get(), &SharePreview::stateChanged, this, [this] {
        Q_EMIT sharePreviewStateChanged();
        Q_EMIT stateChanged();
    });
    // A changed export failure or saved file name has no signal of its own on the runtime;
    // listeners learn of it through stateChanged and read the getters again.
    connect(m_sharePreview.get(), &SharePreview::exportFailureChanged, this, [this] { Q_EMIT stateChanged(); });
    connect(m_sharePreview.get(), &SharePreview::savedFileNameChanged, this, [this] { Q_EMIT stateChanged(); });

    // Comes last because currentInstant reads the date tracking's clock, and by now the stored
    // recognition is loaded and the signals are connected.
    if (m_configuration.milestoneTitlesEnabled) {
        refreshMilestoneRecognition(currentInstant());
    }
}

ApplicationRuntime::~ApplicationRuntime() {
    // What the runtime owns goes before its QObject part: nothing it emits on the way may reach this half-gone object.
    for (const QObject* owned :
         std::initializer_list<const QObject*>{m_sharePreview.get(), m_dateFreshness.get(), m_recording.get()}) {
        if (owned != nullptr) {
            // Null for signal and slot matches every connection from this sender to the runtime.
            // It has to happen in the body, because the members are destroyed right after it,
            // while QObject's own disconnecting comes only after that.
            disconnect(owned, nullptr, this, nullptr);
        }
    }
}

// In a screenshot run this is the container of the copy, as the constructor has replaced the first
// store by then.
ModelContainer& ApplicationRuntime::modelContainer() {
    return m_persistence->modelContainer();
}

// Clears both texts and leaves the title, which the next failure sets anew. The drawn text goes
// first, so the two agree when assign is called.
void ApplicationRuntime::dismissStoreFailure() {
    m_storeFailureDrawnFeedback.reset();
    assign(m_storeFailureFeedback, std::optional<std::string>());
}

void ApplicationRuntime::setSelectedPage(PrimaryPage page) {
    assign(m_selectedPage, page, &ApplicationRuntime::selectedPageChanged);
}

// The month is passed on as given; no range check is made here, so a caller must choose a month
// the pages can show.
void ApplicationRuntime::setSelectedMonth(const YearMonth& month) {
    assign(m_selectedMonth, month, &ApplicationRuntime::selectedMonthChanged);
}

void ApplicationRuntime::setSelectedCalendarDate(const std::optional<CalendarDate>& date) {
    assign(m_selectedCalendarDate, date, &ApplicationRuntime::selectedCalendarDateChanged);
}

void ApplicationRuntime::setStatisticsPickerPresented(bool presented) {
    assign(m_isStatisticsPickerPresented, presented, &ApplicationRuntime::isStatisticsPickerPresentedChanged);
}

// Names no signal of its own to assign, unlike its neighbours.
void ApplicationRuntime::setHistoryClearingConfirmationPresented(bool presented) {
    assign(m_isHistoryClearingConfirmationPresented, presented);
}

void ApplicationRuntime::setHistoryClearingScope(HistoryClearingScope scope) {
    assign(m_historyClearingScope, scope, &ApplicationRuntime::historyClearingScopeChanged);
}

void ApplicationRuntime::setHistoryClearingFailureFeedback(const std::optional<std::string>& feedback) {
    assign(m_historyClearingFailureFeedback, feedback, &ApplicationRuntime::historyClearingFailureFeedbackChanged);
}

void ApplicationRuntime::setActivityValidationToastMessage(const std::optional<std::string>& message) {
    assign(m_activityValidationToastMessage, message, &ApplicationRuntime::activityValidationToastMessageChanged);
}

// Goes through the date tracking's clock, so a fixed or injected instant governs milestones and
// telemetry as well as today's date.
Instant ApplicationRuntime::currentInstant() const {
    return m_dateFreshness->clock().now();
}

const ActivityRecordingSnapshot& ApplicationRuntime::snapshot() const {
    return m_recording->snapshot();
}

// Gives a reference into the recording's snapshot, not a copy. Copy what has to outlast the next
// change to the records.
const ActivityRecordList& ApplicationRuntime::activityRecords() const {
    return snapshot().activityRecords;
}

const std::vector<VisibleEndedActivitySeries>& ApplicationRuntime::endedActivitySeries() const {
    return snapshot().endedActivitySeries;
}

const std::vector<VisibleHistorySnapshot>& ApplicationRuntime::historySnapshots() const {
    return snapshot().historySnapshots;
}

std::optional<VisibleShareMonth> ApplicationRuntime::sharedMonth() const {
    return std::visit(
        [](const auto& state) -> std::optional<VisibleShareMonth> {
            // Decided at compile time for each state, so state.month is not compiled for Closed. A
            // new state needs a month member or a branch of its own here.
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, SharePreview::Closed>) {
                return std::nullopt;
            } else {
                return state.month;
            }
        },
        m_sharePreview->state());
}

// The failure is read apart from the preview's state, so this getter does not depend on whether an
// image is ready.
std::optional<std::string> ApplicationRuntime::shareImageFailureFeedback() const {
    if (const auto& failure = m_sharePreview->exportFailure()) {
        return failure->message;
    }
    return std::nullopt;
}

std::optional<QByteArray> ApplicationRuntime::shareImagePNGData() const {
    if (const auto* ready = std::get_if<SharePreview::Ready>(&m_sharePreview->state())) {
        return ready->result.pngData;
    }
    return std::nullopt;
}

// Tests for the same Ready state as shareImagePNGData, so the size and the data are present or
// absent together.
std::optional<VisibleElementSize> ApplicationRuntime::shareImagePixelSize() const {
    if (const auto* ready = std::get_if<SharePreview::Ready>(&m_sharePreview->state())) {
        return ready->result.pixelSize;
    }
    return std::nullopt;
}

std::optional<std::string> ApplicationRuntime::savedSharePNGFileName() const {
    return m_sharePreview->savedFileName();
}

// The date is refreshed before the milestones, so they are worked out after a change of day has
// been noticed. The telemetry steps run only while participating, and a missing adapter skips the
// flush but not the daily check.
void ApplicationRuntime::applicationDidBecomeActive() {
    m_dateFreshness->refresh();
    refreshMilestoneRecognition();
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating) {
        return;
    }
    if (m_productTelemetryAdapter) {
        m_productTelemetryAdapter->performQueueAction(ProductTelemetryQueueAction::flush);
    }
    emitDailyFirstActiveIfNeeded(currentInstant());
}

// Does only the date part of becoming active. If the published date changes, the connection made
// in the constructor sends out todayChanged and stateChanged.
void ApplicationRuntime::refreshToday() {
    m_dateFreshness->refresh();
}

// Today as today tracking answers it, afresh from the clock when today follows it.
CalendarDate ApplicationRuntime::today() const {
    return m_dateFreshness->currentDate();
}

// The index follows the store's content changes: one record of the current activities added, removed or changed in
// place is followed as it happened; anything else, or a change it did not see, has it built afresh.
const RecordingSnapshotIndex& ApplicationRuntime::snapshotIndex() const {
    const auto& current = snapshot();
    const std::uint64_t generation = m_persistence->snapshotGeneration();
    if (m_snapshotIndex && m_snapshotIndex->generation == generation) {
        return *m_snapshotIndex;
    }
    // The store describes only its latest change, so it can be followed only from exactly one
    // generation behind. An index at 7 follows a store at 8; with the store at 9 the step to 8
    // would be missed, so the index is rebuilt.
    if (m_snapshotIndex && m_snapshotIndex->generation + 1 == generation) {
        if (const auto change = m_persistence->lastActivityRecordChange()) {
            m_snapshotIndex->followRecordChange(*change, *m_statisticsPresentation);
            // The lifetime tally carries its own generation, because it may lag behind the index.
            // With the index at 7, the tally at 5 and the store at 8, the index follows the change
            // while the tally is left alone, still marked 5.
            if (m_lifetimeStatistics && m_lifetimeStatistics->generation + 1 == generation) {
                if (m_statisticsPresentation->followRecordChange(m_lifetimeStatistics->tally, change->before,
                                                                 change->after)) {
                    m_lifetimeStatistics->generation = generation;
                    // The reading was taken from the tally before this change, so it is dropped
                    // while the updated tally is kept.
                    m_lifetimeStatistics->reading.reset();
                } else {
                    // The change could not be followed in the tally, so the tally is given up;
                    // kept, it would lack this record change.
                    m_lifetimeStatistics.reset();
                }
            }
            // Stamped only after the change has been taken in, so the number does not promise more
            // than the index holds.
            m_snapshotIndex->generation = generation;
            return *m_snapshotIndex;
        }
    }
    // Replaces the whole index, including any statistics kept in it, so references obtained from
    // the earlier one must no longer be used.
    m_snapshotIndex = RecordingSnapshotIndex::make(current, generation);
    return *m_snapshotIndex;
}

const StatisticsRecordIndex& ApplicationRuntime::statisticsRecordIndex() const {
    // Called for its effect, not its result: it makes sure m_snapshotIndex exists and matches the
    // store before the next line looks inside it.
    snapshotIndex();
    auto& statistics = m_snapshotIndex->statistics;
    // Built when first asked for and then kept inside the index. It goes away when the index is
    // rebuilt, which is why it needs no generation number of its own.
    if (!statistics) {
        statistics = m_statisticsPresentation->recordIndex(snapshot());
    }
    return *statistics;
}
