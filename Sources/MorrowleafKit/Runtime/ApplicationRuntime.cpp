#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"
#include "Core/SeptemberScreenshotData.h"
#include "Platform/Json.h"
#include "Shell/CalendarHomeTypography.h"
#include "Telemetry/ProductTelemetryEventSanitizer.h"

#include <QString>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <variant>

namespace {

constexpr std::array<std::pair<PrimaryPage, std::string_view>, 2> primaryPageNames = {{
    {PrimaryPage::activity, "activity"},
    {PrimaryPage::calendar, "calendar"},
}};

const YearMonth screenshotMonth{std::nullopt, 2026, 9, false};

const std::string telemetryPromptContent = "匿名使用改进";

// The clock of a run: the given provider, else the configuration's fixed instant, else the system time.
std::function<Instant()> instantProvider(std::function<Instant()> provider, const ApplicationConfiguration& config) {
    if (provider) {
        return provider;
    }
    if (config.currentInstant) {
        return [fixed = *config.currentInstant] { return fixed; };
    }
    return [] { return Instant::now(); };
}

// The leading number of a version text ("12", "6.1.0-18-amd64"), if it has one.
std::optional<std::int64_t> leadingNumber(const QString& text) {
    const std::string version = text.toStdString();
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (digits < version.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(version[digits]))) {
        number = number * 10 + (version[digits] - '0');
        ++digits;
    }
    return digits == 0 ? std::nullopt : std::optional(number);
}

// The major version of the running system: its release, else its kernel.
std::int64_t operatingSystemMajorVersion() {
    if (const auto product = leadingNumber(QSysInfo::productVersion())) {
        return *product;
    }
    return leadingNumber(QSysInfo::kernelVersion()).value_or(0);
}

} // namespace

std::string_view rawValue(PrimaryPage page) {
    return page == PrimaryPage::activity ? "activity" : "calendar";
}

std::optional<PrimaryPage> primaryPage(std::string_view rawValue) {
    for (const auto& [page, name] : primaryPageNames) {
        if (name == rawValue) {
            return page;
        }
    }
    return std::nullopt;
}

std::string_view label(PrimaryPage page) {
    return page == PrimaryPage::activity ? "Activities" : "Calendar";
}

void to_json(nlohmann::json& json, PrimaryPage page) {
    json = rawValue(page);
}

void from_json(const nlohmann::json& json, PrimaryPage& page) {
    page = Json::enumeration(json, primaryPageNames);
}

CalendarNavigationError CalendarNavigationError::dateNotVisible(const CalendarDate& date) {
    CalendarNavigationError error(Case::dateNotVisible);
    error.m_date = date;
    return error;
}

CalendarNavigationError CalendarNavigationError::invalidMonth(const YearMonth& month) {
    CalendarNavigationError error(Case::invalidMonth);
    error.m_month = month;
    return error;
}

const char* CalendarNavigationError::what() const noexcept {
    return m_case == Case::dateNotVisible ? "CalendarNavigationError.dateNotVisible"
                                          : "CalendarNavigationError.invalidMonth";
}

// ---- Construction and state ----------------------------------------------------------------------------------

ApplicationRuntime::ApplicationRuntime(ApplicationConfiguration configuration,
                                       std::function<Instant()> currentInstantProvider, bool septemberScreenshot,
                                       TestDependencies testDependencies, QObject* parent)
    : ApplicationRuntime(configuration,
                         CalendarDateClock::system(instantProvider(std::move(currentInstantProvider), configuration)),
                         septemberScreenshot, std::move(testDependencies), parent) {}

ApplicationRuntime::ApplicationRuntime(ApplicationConfiguration configuration, CalendarDateClock calendarDateClock,
                                       bool septemberScreenshot, TestDependencies testDependencies, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)) {
    const Calendar calendar = m_configuration.calendar();
    const Calendar presentationCalendar = m_configuration.presentationCalendar();

    // The store, then its screenshot copy; from here on the store is the copy.
    m_persistence = std::make_unique<LocalPersistence>(m_configuration.storeURL, calendar, m_configuration.today.era,
                                                       preservesEraIdentity(m_configuration.calendarIdentifier),
                                                       m_configuration.legacyCalendarIdentifier);
    if (septemberScreenshot) {
        m_persistence = SeptemberScreenshotData::makePersistence(*m_persistence, m_configuration);
    }

    m_dateFreshness = std::make_unique<CalendarDateFreshness>(
        calendar, m_configuration.today, m_configuration.usesSystemToday, std::move(calendarDateClock));
    const YearMonth month = septemberScreenshot ? screenshotMonth : m_dateFreshness->publishedDate().yearMonth();

    m_recording = std::make_unique<ActivityRecording>(*m_persistence, calendar);
    m_applicationMetadata = m_configuration.applicationMetadata ? *m_configuration.applicationMetadata
                                                                : ApplicationBundleMetadata::current();
    m_localStorageIdentity = m_persistence->installationIdentifier();

    // Dormant in every run: only a test hands these in.
    m_productTelemetryParticipation =
        testDependencies.productTelemetryParticipation.value_or(ProductTelemetryParticipation::unavailable);
    m_productTelemetryDisclosure = testDependencies.productTelemetryDisclosure;
    m_telemetryIdentifier = testDependencies.telemetryIdentifier;
    m_productTelemetryAdapter = testDependencies.productTelemetryAdapter;

    m_monthPresentation = std::make_unique<CalendarMonthPresentation>(calendar, presentationCalendar);
    m_selectedPage = PrimaryPage::calendar;
    m_selectedMonth = month;
    m_selectedStatisticsMonth = month;
    const std::int64_t gregorianYear = supportedGregorianYearRange().lowerBound + 49;
    m_statisticsPickerDisplayedYear = gregorianYear;
    m_statisticsPickerYearBlockStart = gregorianYear - gregorianYear % 20;

    m_sharePreview = std::make_unique<SharePreview>(
        calendar, presentationCalendar,
        testDependencies.shareImageRender ? testDependencies.shareImageRender : &SharePreview::renderInBackground,
        testDependencies.shareImageWrite ? testDependencies.shareImageWrite : &SharePreview::writeAtomically,
        testDependencies.shareImageDestination ? testDependencies.shareImageDestination
                                               : &SharePreview::choosePNGDestination);

    m_persistedMilestoneRecognition = m_persistence->milestoneRecognition();

    connect(m_recording.get(), &ActivityRecording::snapshotChanged, this, [this] {
        Q_EMIT recordingSnapshotChanged();
        Q_EMIT stateChanged();
    });
    connect(m_dateFreshness.get(), &CalendarDateFreshness::publishedDateChanged, this, [this] {
        Q_EMIT todayChanged();
        Q_EMIT stateChanged();
    });
    connect(m_sharePreview.get(), &SharePreview::stateChanged, this, [this] {
        Q_EMIT sharePreviewStateChanged();
        Q_EMIT stateChanged();
    });
    connect(m_sharePreview.get(), &SharePreview::exportFailureChanged, this, [this] {
        Q_EMIT shareImageFailureFeedbackChanged();
        Q_EMIT stateChanged();
    });
    connect(m_sharePreview.get(), &SharePreview::savedFileNameChanged, this, [this] {
        Q_EMIT savedSharePNGFileNameChanged();
        Q_EMIT stateChanged();
    });

    if (m_configuration.milestoneTitlesEnabled) {
        refreshMilestoneRecognition(currentInstant());
    }
}

ApplicationRuntime::~ApplicationRuntime() {
    // What the runtime owns goes before its QObject part: nothing it emits on the way may reach this half-gone object.
    for (const QObject* owned :
         std::initializer_list<const QObject*>{m_sharePreview.get(), m_dateFreshness.get(), m_recording.get()}) {
        if (owned != nullptr) {
            disconnect(owned, nullptr, this, nullptr);
        }
    }
}

ModelContainer& ApplicationRuntime::modelContainer() {
    return m_persistence->modelContainer();
}

void ApplicationRuntime::setSelectedPage(PrimaryPage page) {
    assign(m_selectedPage, page, &ApplicationRuntime::selectedPageChanged);
}

void ApplicationRuntime::setSelectedMonth(const YearMonth& month) {
    assign(m_selectedMonth, month, &ApplicationRuntime::selectedMonthChanged);
}

void ApplicationRuntime::setSelectedCalendarDate(const std::optional<CalendarDate>& date) {
    assign(m_selectedCalendarDate, date, &ApplicationRuntime::selectedCalendarDateChanged);
}

void ApplicationRuntime::setStatisticsPickerPresented(bool presented) {
    assign(m_isStatisticsPickerPresented, presented, &ApplicationRuntime::isStatisticsPickerPresentedChanged);
}

void ApplicationRuntime::setHistoryClearingConfirmationPresented(bool presented) {
    assign(m_isHistoryClearingConfirmationPresented, presented,
           &ApplicationRuntime::isHistoryClearingConfirmationPresentedChanged);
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

Instant ApplicationRuntime::currentInstant() const {
    return m_dateFreshness->clock().now();
}

const ActivityRecordingSnapshot& ApplicationRuntime::snapshot() const {
    return m_recording->snapshot();
}

const std::vector<VisibleActivityRecord>& ApplicationRuntime::activityRecords() const {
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
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, SharePreview::Closed>) {
                return std::nullopt;
            } else {
                return state.month;
            }
        },
        m_sharePreview->state());
}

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

std::optional<VisibleElementSize> ApplicationRuntime::shareImagePixelSize() const {
    if (const auto* ready = std::get_if<SharePreview::Ready>(&m_sharePreview->state())) {
        return ready->result.pixelSize;
    }
    return std::nullopt;
}

std::optional<std::string> ApplicationRuntime::savedSharePNGFileName() const {
    return m_sharePreview->savedFileName();
}

void ApplicationRuntime::applicationDidBecomeActive() {
    m_dateFreshness->refresh();
    refreshMilestoneRecognition();
    if (m_productTelemetryParticipation == ProductTelemetryParticipation::participating && m_productTelemetryAdapter) {
        m_productTelemetryAdapter->performQueueAction(ProductTelemetryQueueAction::flush);
    }
}

// Today as today tracking answers it, afresh from the clock when today follows it.
CalendarDate ApplicationRuntime::today() const {
    return m_dateFreshness->currentDate();
}

// The index belongs to one snapshot content: the store counts content changes, and the list sizes guard the
// positions the index holds.
const ApplicationRuntime::SnapshotIndex& ApplicationRuntime::snapshotIndex() const {
    const auto& current = snapshot();
    const std::uint64_t generation = m_persistence->snapshotGeneration();
    if (m_snapshotIndex && m_snapshotIndex->generation == generation &&
        m_snapshotIndex->recordCount == current.activityRecords.size() &&
        m_snapshotIndex->historyCount == current.historySnapshots.size()) {
        return *m_snapshotIndex;
    }
    SnapshotIndex index;
    index.generation = generation;
    index.recordCount = current.activityRecords.size();
    index.historyCount = current.historySnapshots.size();
    index.months = CalendarMonthRecordIndex(current);
    for (const auto& record : current.activityRecords) {
        ++index.entriesByDate[record.date];
    }
    for (const auto& history : current.historySnapshots) {
        ++index.entriesByDate[history.date];
    }
    m_snapshotIndex = std::move(index);
    return *m_snapshotIndex;
}

// ---- Pages and months ----------------------------------------------------------------------------------------

GregorianYearRange ApplicationRuntime::supportedGregorianYearRange() const {
    if (const auto range = m_monthPresentation->supportedGregorianYearRange(today())) {
        return *range;
    }
    // Today always has a day start in the supported calendars; should it not, the clock's year stands in.
    const std::int64_t year =
        m_monthPresentation->presentationCalendar().components(currentInstant()).year.value_or(2001);
    return GregorianYearRange{year - 49, year + 50};
}

std::optional<YearMonth> ApplicationRuntime::adjacentCalendarMonth(int offset) const {
    if (offset != 1 && offset != -1) {
        return std::nullopt;
    }
    const Calendar& calendar = m_monthPresentation->calendar();
    const auto interval = m_selectedMonth.representedInterval(calendar);
    if (!interval) {
        return std::nullopt;
    }
    const auto instant = offset < 0 ? calendar.addingDays(-1, interval->start) : std::optional(interval->end);
    if (!instant) {
        return std::nullopt;
    }
    const auto date = CalendarDate::from(*instant, calendar, m_selectedMonth.era.has_value());
    if (!date) {
        return std::nullopt;
    }
    return date->yearMonth();
}

bool ApplicationRuntime::canShowPreviousMonth() const {
    const auto month = adjacentCalendarMonth(-1);
    const auto selector = month ? calendarSelectorYearMonth(*month) : std::nullopt;
    return selector && supportedGregorianYearRange().contains(selector->year);
}

bool ApplicationRuntime::canShowNextMonth() const {
    const auto month = adjacentCalendarMonth(1);
    const auto selector = month ? calendarSelectorYearMonth(*month) : std::nullopt;
    return selector && supportedGregorianYearRange().contains(selector->year);
}

std::string ApplicationRuntime::monthTitle() const {
    return localizedMonthTitle(m_selectedMonth);
}

std::string ApplicationRuntime::presentedMainContent() const {
    if (m_productTelemetryParticipation == ProductTelemetryParticipation::undecided) {
        return telemetryPromptContent;
    }
    if (m_isSettingsPresented) {
        return "Settings";
    }
    if (m_isStatisticsPresented) {
        return "Statistics";
    }
    return std::string(label(m_selectedPage));
}

void ApplicationRuntime::select(PrimaryPage page) {
    if (m_activityPresetEditSession) {
        return;
    }
    if (page != PrimaryPage::calendar) {
        setSelectedCalendarDate(std::nullopt);
    }
    setSelectedPage(page);
}

void ApplicationRuntime::showPreviousMonth() {
    const auto month = adjacentCalendarMonth(-1);
    if (!month) {
        throw CalendarNavigationError::invalidMonth(m_selectedMonth);
    }
    selectCalendarMonth(*month);
}

void ApplicationRuntime::showNextMonth() {
    const auto month = adjacentCalendarMonth(1);
    if (!month) {
        throw CalendarNavigationError::invalidMonth(m_selectedMonth);
    }
    selectCalendarMonth(*month);
}

void ApplicationRuntime::showToday() {
    if (m_selectedCalendarDate) {
        return;
    }
    setSelectedMonth(today().yearMonth());
}

void ApplicationRuntime::selectCalendarMonth(const YearMonth& month) {
    if (m_selectedCalendarDate) {
        return;
    }
    if (!month.representedInterval(m_monthPresentation->calendar())) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    const auto selector = calendarSelectorYearMonth(month);
    if (!selector || !supportedGregorianYearRange().contains(selector->year)) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    setSelectedMonth(month);
}

// ---- Month grid and calendar texts ---------------------------------------------------------------------------

VisibleCalendarMonth ApplicationRuntime::calendarMonth() const {
    const auto& index = snapshotIndex();
    return m_monthPresentation->calendarMonth(m_selectedMonth, snapshot(), today(), &index.months);
}

std::string ApplicationRuntime::localizedMonthTitle(const YearMonth& month) const {
    return m_monthPresentation->localizedMonthTitle(month);
}

std::string ApplicationRuntime::localizedDateTitle(const CalendarDate& date) const {
    return m_monthPresentation->localizedDateTitle(date);
}

std::optional<YearMonth> ApplicationRuntime::calendarSelectorYearMonth(const YearMonth& month) const {
    return m_monthPresentation->calendarSelectorYearMonth(month);
}

std::vector<CalendarYearChoice> ApplicationRuntime::recentYearChoices() const {
    return m_monthPresentation->recentYearChoices(supportedGregorianYearRange());
}

std::vector<CalendarMonthChoice> ApplicationRuntime::calendarMonthChoices(const CalendarYearChoice& yearChoice) const {
    return m_monthPresentation->calendarMonthChoices(yearChoice);
}

// ---- Date inspector and day recording ------------------------------------------------------------------------

void ApplicationRuntime::activateCalendarDate(const CalendarDate& date) {
    const auto month = calendarMonth();
    const bool visible = std::any_of(month.days.begin(), month.days.end(),
                                     [&](const VisibleCalendarDay& day) { return day.date == date; });
    if (!visible) {
        throw CalendarNavigationError::dateNotVisible(date);
    }
    if (m_selectedCalendarDate) {
        return;
    }
    if (date.yearMonth() != m_selectedMonth) {
        selectCalendarMonth(date.yearMonth());
        return;
    }
    const auto order = date.comparison(today(), m_monthPresentation->calendar());
    if (!order || *order == std::weak_ordering::greater) {
        return;
    }
    setSelectedCalendarDate(date);
}

void ApplicationRuntime::closeDateInspector() {
    setSelectedCalendarDate(std::nullopt);
}

std::optional<VisibleDateInspector> ApplicationRuntime::dateInspector() const {
    if (!m_selectedCalendarDate) {
        return std::nullopt;
    }
    const CalendarDate date = *m_selectedCalendarDate;
    const CalendarDate currentDay = today();
    const Calendar& calendar = m_monthPresentation->calendar();
    const auto& current = snapshot();

    // The day's levels by activity; the record key allows one per activity and day, the first one counts.
    std::unordered_map<Uuid, CompletionLevel> levels;
    std::vector<const VisibleHistorySnapshot*> histories;
    if (const auto* entries = snapshotIndex().months.entries(date.yearMonth())) {
        for (const auto position : entries->records) {
            const auto& record = current.activityRecords[position];
            if (record.date == date) {
                levels.try_emplace(record.activitySeriesID, record.completionLevel);
            }
        }
        for (const auto position : entries->histories) {
            const auto& history = current.historySnapshots[position];
            if (history.date == date) {
                histories.push_back(&history);
            }
        }
    }

    const auto dayStart = date.representedDate(calendar);
    const auto todayStart = currentDay.representedDate(calendar);
    std::vector<VisibleDateInspectorRow> recordable;
    std::vector<VisibleDateInspectorRow> unavailable;
    for (const auto& preset : current.activityPresets) {
        const auto start = preset.trackingStart.representedDate(calendar);
        const bool isRecordable = dayStart && todayStart && start &&
                                  calendar.compareDays(*dayStart, *start) != std::weak_ordering::less &&
                                  calendar.compareDays(*dayStart, *todayStart) != std::weak_ordering::greater;
        const auto level = levels.find(preset.id);
        auto row = VisibleDateInspectorRow::make(
            preset.id, preset.name, preset.colorHex,
            level == levels.end() ? std::nullopt : std::optional(level->second), isRecordable, false,
            isRecordable ? std::nullopt : std::optional("Available from " + localizedDateTitle(preset.trackingStart)));
        (isRecordable ? recordable : unavailable).push_back(std::move(row));
    }
    std::stable_sort(histories.begin(), histories.end(),
                     [](const VisibleHistorySnapshot* first, const VisibleHistorySnapshot* second) {
                         if (first->order != second->order) {
                             return first->order < second->order;
                         }
                         if (first->historicalOrder != second->historicalOrder) {
                             return first->historicalOrder < second->historicalOrder;
                         }
                         // Upper-case identifier text sorts as the identifier's bytes do.
                         return first->activitySeriesID < second->activitySeriesID;
                     });

    VisibleDateInspector inspector;
    inspector.date = date;
    inspector.dateLabel = localizedDateTitle(date);
    inspector.rows = std::move(recordable);
    inspector.rows.insert(inspector.rows.end(), std::make_move_iterator(unavailable.begin()),
                          std::make_move_iterator(unavailable.end()));
    for (const auto* history : histories) {
        inspector.rows.push_back(VisibleDateInspectorRow::make(history->activitySeriesID, history->activityName,
                                                               history->colorHex, history->completionLevel, false, true,
                                                               std::string("Activity deleted")));
    }
    return inspector;
}

void ApplicationRuntime::setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID) {
    if (!m_selectedCalendarDate) {
        throw ActivityRecordingError::dateInspectorNotOpen();
    }
    const CalendarDate date = *m_selectedCalendarDate;
    const auto sample = m_dateFreshness->sample();
    const auto& days = snapshotIndex().entriesByDate;
    const bool newlyRecorded = !days.contains(date);
    const auto total = static_cast<std::int64_t>(days.size()) + (newlyRecorded ? 1 : 0);

    std::optional<PersistedMilestoneRecognition> milestone;
    if (m_configuration.milestoneTitlesEnabled && newlyRecorded && MilestoneTitleCatalog::titles().contains(total)) {
        milestone = PersistedMilestoneRecognition{total, sample.instant, false};
    } else {
        milestone = retainedMilestoneRecognition(total, sample.instant);
    }
    m_recording->apply(ActivityRecording::Change::record(activitySeriesID, date, level), sample.calendarDate,
                       milestone);
    setPersistedMilestoneRecognition(milestone);
}

void ApplicationRuntime::clearActivityRecord(const Uuid& activitySeriesID) {
    if (!m_selectedCalendarDate) {
        throw ActivityRecordingError::dateInspectorNotOpen();
    }
    const CalendarDate date = *m_selectedCalendarDate;
    const auto sample = m_dateFreshness->sample();
    const auto& days = snapshotIndex().entriesByDate;
    auto total = static_cast<std::int64_t>(days.size());
    const auto& records = activityRecords();
    const bool hasRecord = std::any_of(records.begin(), records.end(), [&](const VisibleActivityRecord& record) {
        return record.activitySeriesID == activitySeriesID && record.date == date;
    });
    // The day leaves the total when this record was its only entry.
    if (const auto found = days.find(date); hasRecord && found != days.end() && found->second == 1) {
        --total;
    }
    const auto milestone = retainedMilestoneRecognition(total, sample.instant);
    m_recording->apply(ActivityRecording::Change::record(activitySeriesID, date, std::nullopt), sample.calendarDate,
                       milestone);
    setPersistedMilestoneRecognition(milestone);
}

std::int64_t ApplicationRuntime::recordingDayTotal() const {
    return static_cast<std::int64_t>(snapshotIndex().entriesByDate.size());
}

// ---- Milestones ----------------------------------------------------------------------------------------------

void ApplicationRuntime::setPersistedMilestoneRecognition(
    const std::optional<PersistedMilestoneRecognition>& recognition) {
    assign(m_persistedMilestoneRecognition, recognition, &ApplicationRuntime::persistedMilestoneRecognitionChanged);
}

std::optional<VisibleMilestoneRecognition> ApplicationRuntime::milestoneRecognition(Instant instant) const {
    if (!m_configuration.milestoneTitlesEnabled || !m_persistedMilestoneRecognition) {
        return std::nullopt;
    }
    return m_persistedMilestoneRecognition->visibleValue(instant, recordingDayTotal());
}

std::optional<PersistedMilestoneRecognition> ApplicationRuntime::retainedMilestoneRecognition(std::int64_t total,
                                                                                              Instant instant) const {
    if (!m_persistedMilestoneRecognition) {
        return std::nullopt;
    }
    const bool kept = m_configuration.milestoneTitlesEnabled
                          ? m_persistedMilestoneRecognition->isVisible(instant, total)
                          : total >= m_persistedMilestoneRecognition->threshold;
    return kept ? m_persistedMilestoneRecognition : std::nullopt;
}

void ApplicationRuntime::refreshMilestoneRecognition(std::optional<Instant> instant) {
    if (!m_configuration.milestoneTitlesEnabled) {
        return;
    }
    const Instant at = instant.value_or(currentInstant());
    if (!m_persistedMilestoneRecognition || milestoneRecognition(at)) {
        return;
    }
    setPersistedMilestoneRecognition(std::nullopt);
    try {
        m_persistence->replaceMilestoneRecognition(std::nullopt);
    } catch (const std::exception&) {
        // The store rolled back and still holds the old value; the next start loads it and drops it again.
    }
    if (isShareImagePreviewPresented()) {
        m_sharePreview->close();
    }
}

std::optional<VisibleMilestoneBanner> ApplicationRuntime::milestoneBanner(Instant instant) const {
    const auto recognition = milestoneRecognition(instant);
    if (!recognition || recognition->isBannerHandled) {
        return std::nullopt;
    }
    std::string summary = ApplicationText::recordingDaySummary(recordingDayTotal());
    summary.append(ApplicationText::milestoneSeparator).append(recognition->title);
    return VisibleMilestoneBanner{std::move(summary), milestoneShareActionLabel, milestoneCloseActionLabel};
}

void ApplicationRuntime::markMilestoneBannerHandled(Instant instant) {
    if (!m_persistedMilestoneRecognition || !milestoneBanner(instant)) {
        return;
    }
    PersistedMilestoneRecognition handled = *m_persistedMilestoneRecognition;
    handled.isBannerHandled = true;
    m_persistence->replaceMilestoneRecognition(handled);
    setPersistedMilestoneRecognition(handled);
}

void ApplicationRuntime::closeMilestoneBanner() {
    const Instant instant = currentInstant();
    if (!milestoneBanner(instant)) {
        return;
    }
    markMilestoneBannerHandled(instant);
    captureProductTelemetryEvent(ProductTelemetryEventName::milestoneBannerHandled,
                                 {{"action", ProductTelemetryPropertyValue::string("dismissed")}}, instant);
}

Task<void> ApplicationRuntime::showMilestoneShareImagePreview() {
    return shareMilestone(QPointer<ApplicationRuntime>(this));
}

Task<void> ApplicationRuntime::shareMilestone(QPointer<ApplicationRuntime> runtime) {
    const Instant bannerInstant = runtime->currentInstant();
    if (!runtime->milestoneBanner(bannerInstant)) {
        co_return;
    }
    const Instant openingInstant = runtime->currentInstant();
    runtime->refreshMilestoneRecognition(openingInstant);
    CalendarHomeTypography::registeredFonts();
    runtime->m_sharePreview->open(runtime->shareMonth(openingInstant));
    const Task<ShareMonthImageRenderer::Result> prepared = runtime->m_sharePreview->preparedImage();
    co_await prepared;
    if (runtime.isNull()) {
        co_return;
    }
    bool handled = true;
    try {
        runtime->markMilestoneBannerHandled(bannerInstant);
    } catch (const std::exception&) {
        handled = false;
    }
    if (!handled) {
        runtime->m_sharePreview->close();
        throw MilestoneBannerHandlingError::persistenceFailed();
    }
    runtime->captureProductTelemetryEvent(ProductTelemetryEventName::sharePreviewOpened, {}, bannerInstant);
    runtime->captureProductTelemetryEvent(ProductTelemetryEventName::milestoneBannerHandled,
                                          {{"action", ProductTelemetryPropertyValue::string("clicked")}},
                                          bannerInstant);
}

void ApplicationRuntime::presentMilestoneBannerFailure() {
    assign(m_milestoneBannerFailureFeedback, std::optional(milestoneBannerFailureText),
           &ApplicationRuntime::milestoneBannerFailureFeedbackChanged);
}

void ApplicationRuntime::dismissMilestoneBannerFailure() {
    assign(m_milestoneBannerFailureFeedback, std::optional<std::string>(),
           &ApplicationRuntime::milestoneBannerFailureFeedbackChanged);
}

// ---- Telemetry -----------------------------------------------------------------------------------------------

void ApplicationRuntime::captureProductTelemetryEvent(ProductTelemetryEventName name,
                                                      ProductTelemetryProperties properties,
                                                      std::optional<Instant> instant) {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating || !m_telemetryIdentifier ||
        !m_productTelemetryAdapter) {
        return;
    }
    properties.insert_or_assign("platform", ProductTelemetryPropertyValue::string("macOS"));
    if (m_applicationMetadata.appVersion) {
        properties.insert_or_assign("app_version",
                                    ProductTelemetryPropertyValue::string(*m_applicationMetadata.appVersion));
    }
    properties.insert_or_assign("os_major_version",
                                ProductTelemetryPropertyValue::integer(operatingSystemMajorVersion()));
    properties.insert_or_assign("cpu_architecture", ProductTelemetryPropertyValue::string("apple_silicon"));
    const ProductTelemetrySemanticEvent event{std::string(rawValue(name)), instant.value_or(currentInstant()),
                                              std::move(properties)};
    if (const auto sanitized = ProductTelemetryEventSanitizer::sanitize(event)) {
        m_productTelemetryAdapter->capture(*sanitized);
    }
}

// ---- Month image ---------------------------------------------------------------------------------------------

VisibleShareMonth ApplicationRuntime::shareMonth(Instant instant) const {
    return ShareMonthBuilder::shareMonth(calendarMonth(), snapshot(), recordingDayTotal(),
                                         milestoneRecognition(instant), m_configuration.milestoneTitlesEnabled,
                                         m_applicationMetadata);
}

bool ApplicationRuntime::isShareImagePreviewPresented() const {
    return !std::holds_alternative<SharePreview::Closed>(m_sharePreview->state());
}

void ApplicationRuntime::beginShareImagePreview(bool capturingProductTelemetry) {
    const Instant instant = currentInstant();
    refreshMilestoneRecognition(instant);
    CalendarHomeTypography::registeredFonts();
    m_sharePreview->open(shareMonth(instant));
    if (capturingProductTelemetry) {
        captureProductTelemetryEvent(ProductTelemetryEventName::sharePreviewOpened, {}, instant);
    }
}

Task<void> ApplicationRuntime::showShareImagePreview() {
    beginShareImagePreview(true);
    return awaitPreparedImage(m_sharePreview->preparedImage());
}

Task<void> ApplicationRuntime::awaitPreparedImage(Task<ShareMonthImageRenderer::Result> prepared) {
    co_await prepared;
}

void ApplicationRuntime::dismissShareImagePreview() {
    m_sharePreview->close();
}

Task<void> ApplicationRuntime::saveSharePNG() {
    refreshMilestoneRecognition();
    return finishSave(QPointer<ApplicationRuntime>(this), m_sharePreview->exportImage());
}

Task<void> ApplicationRuntime::finishSave(QPointer<ApplicationRuntime> runtime, Task<bool> exporting) {
    bool saved = false;
    try {
        saved = co_await exporting;
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved && !runtime.isNull()) {
        runtime->captureProductTelemetryEvent(ProductTelemetryEventName::imageSaved);
    }
}

void ApplicationRuntime::saveSharePNG(const std::filesystem::path& file) {
    refreshMilestoneRecognition();
    m_sharePreview->exportImage(file);
    captureProductTelemetryEvent(ProductTelemetryEventName::imageSaved);
}

void ApplicationRuntime::handleSharePNGSave(const std::filesystem::path& file) {
    try {
        saveSharePNG(file);
    } catch (const std::exception&) {
        // The preview shows its failure message.
    }
}

std::optional<VisibleShareImagePreview> ApplicationRuntime::visibleShareImagePreview() const {
    const auto* ready = std::get_if<SharePreview::Ready>(&m_sharePreview->state());
    if (ready == nullptr) {
        return std::nullopt;
    }
    return VisibleShareImagePreview{ready->month, static_cast<std::int64_t>(ready->result.pngData.size()),
                                    ready->result.pixelSize, m_sharePreview->savedFileName()};
}
