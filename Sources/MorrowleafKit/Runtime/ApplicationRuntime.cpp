#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"
#include "Core/SeptemberScreenshotData.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "Shell/CalendarHomeTypography.h"
#include "Telemetry/ProductTelemetryEventSanitizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sys/utsname.h>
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

// The major version of the running kernel: the leading number of its release ("6.1.0-18-amd64" gives 6), 0 when
// it has none.
std::int64_t operatingSystemMajorVersion() {
    utsname system{};
    if (uname(&system) != 0) {
        return 0;
    }
    std::int64_t number = 0;
    for (std::size_t index = 0; index < 9 && std::isdigit(static_cast<unsigned char>(system.release[index])); ++index) {
        number = number * 10 + (system.release[index] - '0');
    }
    return number;
}

// A year less its remainder by 20, rounding down also below zero.
std::int64_t yearBlockStart(std::int64_t year) {
    const std::int64_t remainder = year % 20;
    return year - (remainder < 0 ? remainder + 20 : remainder);
}

// The status line of the settings' telemetry section; none while telemetry is unavailable.
std::string productTelemetryStatusLine(ProductTelemetryParticipation participation) {
    switch (participation) {
    case ProductTelemetryParticipation::unavailable:
        return {};
    case ProductTelemetryParticipation::undecided:
        return "当前状态：暂未选择";
    case ProductTelemetryParticipation::refused:
        return "当前状态：未参加";
    case ProductTelemetryParticipation::participating:
        return "当前状态：已参加";
    case ProductTelemetryParticipation::requiresReconsent:
        return "当前状态：数据处理说明已更新，匿名使用改进已暂停";
    }
    return {};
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

    // Dormant in every run: only a test hands these in. With a disclosure the choice is due.
    m_productTelemetryDisclosure = testDependencies.productTelemetryDisclosure;
    m_productTelemetryParticipation = m_productTelemetryDisclosure ? ProductTelemetryParticipation::undecided
                                                                   : ProductTelemetryParticipation::unavailable;
    m_telemetryIdentifier = testDependencies.telemetryIdentifier;
    m_productTelemetryAdapter = testDependencies.productTelemetryAdapter;

    m_monthPresentation = std::make_unique<CalendarMonthPresentation>(calendar, presentationCalendar);
    m_statisticsPresentation = std::make_unique<StatisticsPresentation>(*m_monthPresentation);
    m_selectedPage = PrimaryPage::calendar;
    m_selectedMonth = month;
    m_selectedStatisticsMonth = month;
    const std::int64_t gregorianYear = supportedGregorianYearRange().lowerBound + 49;
    m_statisticsPickerDisplayedYear = gregorianYear;
    m_statisticsPickerYearBlockStart = yearBlockStart(gregorianYear);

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
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating) {
        return;
    }
    if (m_productTelemetryAdapter) {
        m_productTelemetryAdapter->performQueueAction(ProductTelemetryQueueAction::flush);
    }
    emitDailyFirstActiveIfNeeded(currentInstant());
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

// ---- Activity editing ----------------------------------------------------------------------------------------

const std::vector<VisibleActivityPreset>& ApplicationRuntime::activityPresets() const {
    return snapshot().activityPresets;
}

void ApplicationRuntime::setActivityPresetEditSession(const std::optional<VisibleActivityPresetEditSession>& session) {
    assign(m_activityPresetEditSession, session, &ApplicationRuntime::activityPresetEditSessionChanged);
}

void ApplicationRuntime::setActivityPresetDeletionConfirmation(
    const std::optional<VisibleActivityPresetDeletionConfirmation>& confirmation) {
    assign(m_activityPresetDeletionConfirmation, confirmation,
           &ApplicationRuntime::activityPresetDeletionConfirmationChanged);
}

// A new identifier restarts the view's toast timer, also for a message shown again.
void ApplicationRuntime::renewActivityValidationToastID() {
    assign(m_activityValidationToastID, Uuid::random(), &ApplicationRuntime::activityValidationToastIDChanged);
}

// A refusal becomes the owner's message; any other failure leaves none, clearing an earlier one.
void ApplicationRuntime::setValidationFeedback(const std::optional<ActivityPresetManagementError>& error,
                                               const ActivityValidationOwner& owner) {
    assign(m_activityValidationError, error, &ApplicationRuntime::activityValidationErrorChanged);
    const auto feedback = error ? std::optional(std::string(error->feedback())) : std::nullopt;
    assign(m_activityValidationFeedback, feedback, &ApplicationRuntime::activityValidationFeedbackChanged);
    setActivityValidationToastMessage(feedback);
    renewActivityValidationToastID();
    assign(m_activityValidationOwner, error ? std::optional(owner) : std::nullopt,
           &ApplicationRuntime::activityValidationOwnerChanged);
}

void ApplicationRuntime::clearActivityValidationFeedback() {
    assign(m_activityValidationFeedback, std::optional<std::string>(),
           &ApplicationRuntime::activityValidationFeedbackChanged);
    setActivityValidationToastMessage(std::nullopt);
    assign(m_activityValidationError, std::optional<ActivityPresetManagementError>(),
           &ApplicationRuntime::activityValidationErrorChanged);
    assign(m_activityValidationOwner, std::optional<ActivityValidationOwner>(),
           &ApplicationRuntime::activityValidationOwnerChanged);
    renewActivityValidationToastID();
}

void ApplicationRuntime::clearValidationFeedback(const ActivityValidationOwner& owner) {
    if (m_activityValidationOwner == owner) {
        clearActivityValidationFeedback();
    }
}

// A name message stays while the name field still holds the refused text.
void ApplicationRuntime::clearValidationFeedbackAfterUnrelatedAction(const ActivityValidationOwner& owner) {
    if (m_activityValidationOwner != owner || !m_activityValidationError) {
        return;
    }
    const auto refusal = m_activityValidationError->errorCase();
    if (refusal != ActivityPresetManagementError::Case::nameRequired &&
        refusal != ActivityPresetManagementError::Case::duplicateName) {
        clearActivityValidationFeedback();
    }
}

void ApplicationRuntime::applyActivityPresetChange(const ActivityRecording::Change& change,
                                                   const ActivityValidationOwner& owner) {
    try {
        m_recording->apply(change, today());
    } catch (const ActivityPresetManagementError& error) {
        setValidationFeedback(error, owner);
        throw;
    } catch (...) {
        setValidationFeedback(std::nullopt, owner);
        throw;
    }
}

void ApplicationRuntime::beginActivityPresetCreation() {
    if (m_selectedPage != PrimaryPage::activity || m_activityPresetEditSession) {
        return;
    }
    clearActivityValidationFeedback();
    setActivityPresetEditSession(VisibleActivityPresetEditSession{
        Uuid::random(), std::nullopt, "", ActivityPresetPalette::proposedColorHex(activityPresets())});
}

void ApplicationRuntime::beginActivityPresetEditing(const Uuid& id) {
    if (m_selectedPage != PrimaryPage::activity || m_activityPresetEditSession) {
        return;
    }
    const auto& presets = activityPresets();
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const VisibleActivityPreset& preset) { return preset.id == id; });
    if (found == presets.end()) {
        return;
    }
    const VisibleActivityPresetEditSession session{found->id, found->id, found->name, found->colorHex};
    clearActivityValidationFeedback();
    setActivityPresetEditSession(session);
}

void ApplicationRuntime::updateActivityPresetEditName(const std::string& name) {
    if (auto session = m_activityPresetEditSession) {
        session->name = name;
        setActivityPresetEditSession(session);
    }
}

void ApplicationRuntime::updateActivityPresetEditColor(const std::string& colorHex) {
    if (auto session = m_activityPresetEditSession) {
        session->colorHex = colorHex;
        setActivityPresetEditSession(session);
    }
}

Uuid ApplicationRuntime::submitActivityPresetEdit() {
    if (!m_activityPresetEditSession) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    const VisibleActivityPresetEditSession session = *m_activityPresetEditSession;
    const auto owner = session.activitySeriesID ? ActivityValidationOwner::preset(*session.activitySeriesID)
                                                : ActivityValidationOwner::creation();
    applyActivityPresetChange(
        session.activitySeriesID
            ? ActivityRecording::Change::update(*session.activitySeriesID, session.name, session.colorHex)
            : ActivityRecording::Change::create(session.id, session.name, session.colorHex),
        owner);
    clearValidationFeedback(owner);
    setActivityPresetEditSession(std::nullopt);
    return session.id;
}

void ApplicationRuntime::deleteActivityPresetEditSession() {
    if (!m_activityPresetEditSession) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    if (const auto id = m_activityPresetEditSession->activitySeriesID) {
        requestActivityPresetDeletion(*id);
        return;
    }
    setActivityPresetEditSession(std::nullopt);
    clearValidationFeedback(ActivityValidationOwner::creation());
}

void ApplicationRuntime::finishActivityPresetEditFromOutside() {
    if (!m_activityPresetEditSession) {
        return;
    }
    if (m_activityPresetEditSession->isNew() &&
        Text::trimmingWhitespaceAndNewlines(m_activityPresetEditSession->name).empty()) {
        setActivityPresetEditSession(std::nullopt);
        clearValidationFeedback(ActivityValidationOwner::creation());
        return;
    }
    try {
        submitActivityPresetEdit();
    } catch (const std::exception&) {
        // The message the failed submit set is what the person sees; the editor stays open.
    }
}

Uuid ApplicationRuntime::createActivityPreset(const std::string& name, const std::string& colorHex) {
    const Uuid id = Uuid::random();
    applyActivityPresetChange(ActivityRecording::Change::create(id, name, colorHex),
                              ActivityValidationOwner::creation());
    clearValidationFeedback(ActivityValidationOwner::creation());
    return id;
}

void ApplicationRuntime::renameActivityPreset(const Uuid& id, const std::string& name) {
    applyActivityPresetChange(ActivityRecording::Change::rename(id, name), ActivityValidationOwner::preset(id));
    clearValidationFeedback(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    applyActivityPresetChange(ActivityRecording::Change::recolor(id, colorHex), ActivityValidationOwner::preset(id));
    clearValidationFeedbackAfterUnrelatedAction(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::moveActivityPreset(const Uuid& id, std::int64_t toIndex) {
    applyActivityPresetChange(ActivityRecording::Change::move(id, toIndex), ActivityValidationOwner::preset(id));
    clearValidationFeedbackAfterUnrelatedAction(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::requestActivityPresetDeletion(const Uuid& id) {
    const auto& presets = activityPresets();
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const VisibleActivityPreset& preset) { return preset.id == id; });
    if (found == presets.end()) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    setActivityPresetDeletionConfirmation(
        VisibleActivityPresetDeletionConfirmation{found->id, found->name, activityDeletionMessage});
}

void ApplicationRuntime::confirmActivityPresetDeletion() {
    if (!m_activityPresetDeletionConfirmation) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    const Uuid id = m_activityPresetDeletionConfirmation->activitySeriesID;
    const auto sample = m_dateFreshness->sample();
    // The records stay as history, so the recorded-day total does not change.
    const auto milestone = retainedMilestoneRecognition(recordingDayTotal(), sample.instant);
    m_recording->apply(ActivityRecording::Change::remove(id), sample.calendarDate, milestone);
    setPersistedMilestoneRecognition(milestone);
    setActivityPresetDeletionConfirmation(std::nullopt);
    if (m_activityPresetEditSession && m_activityPresetEditSession->activitySeriesID == id) {
        setActivityPresetEditSession(std::nullopt);
    }
    clearValidationFeedback(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::cancelActivityPresetDeletion() {
    setActivityPresetDeletionConfirmation(std::nullopt);
}

void ApplicationRuntime::showActivityPresetsFromDateInspector() {
    setSelectedCalendarDate(std::nullopt);
    setSelectedPage(PrimaryPage::activity);
}

// ---- Settings and clearing -----------------------------------------------------------------------------------

void ApplicationRuntime::setSettingsPresented(bool presented) {
    assign(m_isSettingsPresented, presented, &ApplicationRuntime::isSettingsPresentedChanged);
}

void ApplicationRuntime::showSettings() {
    if (!m_activityPresetEditSession) {
        setSettingsPresented(true);
    }
}

void ApplicationRuntime::dismissSettings() {
    setSettingsPresented(false);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::dismissTopSettingsLayer() {
    if (m_isHistoryClearingConfirmationPresented) {
        setHistoryClearingConfirmationPresented(false);
    } else {
        dismissSettings();
    }
}

void ApplicationRuntime::requestHistoryClearing(HistoryClearingScope scope) {
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingScope(scope);
    setHistoryClearingConfirmationPresented(true);
}

void ApplicationRuntime::cancelHistoryClearing() {
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::confirmHistoryClearing() {
    if (m_historyClearingScope == HistoryClearingScope::all) {
        clearAllData();
    } else {
        clearHistory();
    }
}

// Settings stay open with the failure text.
void ApplicationRuntime::failHistoryClearing() {
    setHistoryClearingFailureFeedback(historyClearingFailureText);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::clearHistory() {
    if (!m_isHistoryClearingConfirmationPresented) {
        throw HistoryClearingError::confirmationNotPresented();
    }
    try {
        m_recording->apply(ActivityRecording::Change::clear(HistoryClearingScope::history), today());
    } catch (...) {
        failHistoryClearing();
        throw;
    }
    setPersistedMilestoneRecognition(std::nullopt);
    setSettingsPresented(false);
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::clearAllData() {
    if (!m_isHistoryClearingConfirmationPresented) {
        throw HistoryClearingError::confirmationNotPresented();
    }
    const CalendarDate currentDay = today();
    try {
        m_recording->apply(ActivityRecording::Change::clear(HistoryClearingScope::all), currentDay);
    } catch (...) {
        failHistoryClearing();
        throw;
    }
    // The scope, the milestone banner's failure text, the share preview and telemetry stay as they are.
    setActivityPresetEditSession(std::nullopt);
    setPersistedMilestoneRecognition(std::nullopt);
    setSelectedPage(PrimaryPage::calendar);
    setSelectedMonth(currentDay.yearMonth());
    setStatisticsPresented(false);
    setStatisticsOrigin(std::nullopt);
    setSelectedStatisticsMode(StatisticsMode::monthly);
    setSelectedStatisticsMonth(currentDay.yearMonth());
    setStatisticsPickerPresented(false);
    resetStatisticsPickerPosition();
    setSelectedCalendarDate(std::nullopt);
    setSettingsPresented(false);
    setActivityPresetDeletionConfirmation(std::nullopt);
    clearActivityValidationFeedback();
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingConfirmationPresented(false);
}

// ---- Statistics ----------------------------------------------------------------------------------------------

void ApplicationRuntime::setStatisticsPresented(bool presented) {
    assign(m_isStatisticsPresented, presented, &ApplicationRuntime::isStatisticsPresentedChanged);
}

void ApplicationRuntime::setStatisticsOrigin(const std::optional<PrimaryPage>& origin) {
    assign(m_statisticsOrigin, origin, &ApplicationRuntime::statisticsOriginChanged);
}

void ApplicationRuntime::setSelectedStatisticsMode(StatisticsMode mode) {
    assign(m_selectedStatisticsMode, mode, &ApplicationRuntime::selectedStatisticsModeChanged);
}

void ApplicationRuntime::setSelectedStatisticsMonth(const YearMonth& month) {
    assign(m_selectedStatisticsMonth, month, &ApplicationRuntime::selectedStatisticsMonthChanged);
}

void ApplicationRuntime::setStatisticsPickerMode(StatisticsPickerMode mode) {
    assign(m_statisticsPickerMode, mode, &ApplicationRuntime::statisticsPickerModeChanged);
}

void ApplicationRuntime::setStatisticsPickerDisplayedYear(std::int64_t year) {
    assign(m_statisticsPickerDisplayedYear, year, &ApplicationRuntime::statisticsPickerDisplayedYearChanged);
}

void ApplicationRuntime::setStatisticsPickerYearBlockStart(std::int64_t start) {
    assign(m_statisticsPickerYearBlockStart, start, &ApplicationRuntime::statisticsPickerYearBlockStartChanged);
}

void ApplicationRuntime::resetStatisticsPickerPosition() {
    // Every statistics month the runtime stores has a Gregorian month; should one not, today's year stands in.
    const auto selector = calendarSelectorYearMonth(m_selectedStatisticsMonth);
    const std::int64_t year = selector ? selector->year : supportedGregorianYearRange().lowerBound + 49;
    setStatisticsPickerMode(StatisticsPickerMode::month);
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerYearBlockStart(yearBlockStart(year));
}

void ApplicationRuntime::showStatistics() {
    if (m_activityPresetEditSession || m_isStatisticsPresented) {
        return;
    }
    setSelectedCalendarDate(std::nullopt);
    setStatisticsOrigin(m_selectedPage);
    setSelectedStatisticsMode(StatisticsMode::monthly);
    setSelectedStatisticsMonth(m_selectedMonth);
    setStatisticsPickerPresented(false);
    resetStatisticsPickerPosition();
    setStatisticsPresented(true);
    captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
}

void ApplicationRuntime::dismissStatistics() {
    setStatisticsPresented(false);
    setStatisticsOrigin(std::nullopt);
    setStatisticsPickerPresented(false);
}

void ApplicationRuntime::selectStatisticsMode(StatisticsMode mode) {
    setSelectedStatisticsMode(mode);
    if (mode != StatisticsMode::monthly) {
        setStatisticsPickerPresented(false);
    }
}

void ApplicationRuntime::selectStatisticsMonth(const YearMonth& month) {
    if (!month.representedInterval(m_monthPresentation->calendar())) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    const auto selector = calendarSelectorYearMonth(month);
    if (!selector || !supportedGregorianYearRange().contains(selector->year)) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    setSelectedStatisticsMonth(month);
}

std::string ApplicationRuntime::statisticsReturnLabel() const {
    return "Back to " + std::string(label(m_statisticsOrigin.value_or(m_selectedPage)));
}

void ApplicationRuntime::showStatisticsPicker() {
    if (!m_isStatisticsPresented || m_selectedStatisticsMode != StatisticsMode::monthly) {
        return;
    }
    resetStatisticsPickerPosition();
    setStatisticsPickerPresented(true);
}

void ApplicationRuntime::showStatisticsPickerYears() {
    if (!m_isStatisticsPickerPresented) {
        return;
    }
    setStatisticsPickerMode(StatisticsPickerMode::year);
    setStatisticsPickerYearBlockStart(yearBlockStart(m_statisticsPickerDisplayedYear));
}

void ApplicationRuntime::selectStatisticsPickerYear(std::int64_t year) {
    if (!m_isStatisticsPickerPresented || m_statisticsPickerMode != StatisticsPickerMode::year ||
        !supportedGregorianYearRange().contains(year)) {
        return;
    }
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerMode(StatisticsPickerMode::month);
}

void ApplicationRuntime::selectStatisticsPickerMonth(std::int64_t month) {
    const auto refusal =
        CalendarNavigationError::invalidMonth({std::nullopt, m_statisticsPickerDisplayedYear, month, false});
    if (!m_isStatisticsPickerPresented || m_statisticsPickerMode != StatisticsPickerMode::month) {
        throw refusal;
    }
    const auto years = recentYearChoices();
    const auto yearChoice = std::find_if(years.begin(), years.end(), [&](const CalendarYearChoice& choice) {
        return choice.year == m_statisticsPickerDisplayedYear;
    });
    if (yearChoice == years.end()) {
        throw refusal;
    }
    // A lunisolar month listed under one Gregorian month may have its middle in the month before or after.
    const Calendar& calendar = m_monthPresentation->calendar();
    for (const auto& choice : calendarMonthChoices(*yearChoice)) {
        const auto interval = choice.yearMonth.representedInterval(calendar);
        if (!interval) {
            continue;
        }
        const Instant middle = interval->start.addingSeconds(
            (interval->end.secondsSinceReferenceDate - interval->start.secondsSinceReferenceDate) / 2);
        const auto date = CalendarDate::from(middle, m_monthPresentation->presentationCalendar(), false);
        if (date && date->month == month) {
            selectStatisticsMonth(choice.yearMonth);
            setStatisticsPickerPresented(false);
            return;
        }
    }
    throw refusal;
}

void ApplicationRuntime::selectTodayInStatisticsPicker() {
    if (!m_isStatisticsPickerPresented) {
        return;
    }
    setSelectedStatisticsMonth(today().yearMonth());
    setStatisticsPickerPresented(false);
}

void ApplicationRuntime::moveStatisticsPicker(std::int64_t step) {
    if (!m_isStatisticsPickerPresented || (step != 1 && step != -1)) {
        return;
    }
    const auto range = supportedGregorianYearRange();
    if (m_statisticsPickerMode == StatisticsPickerMode::year) {
        const std::int64_t start = m_statisticsPickerYearBlockStart + 20 * step;
        if (start > range.upperBound || start + 19 < range.lowerBound) {
            return;
        }
        setStatisticsPickerYearBlockStart(start);
        return;
    }
    const std::int64_t year = m_statisticsPickerDisplayedYear + step;
    if (!range.contains(year)) {
        return;
    }
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerYearBlockStart(yearBlockStart(year));
}

void ApplicationRuntime::dismissStatisticsPicker() {
    setStatisticsPickerPresented(false);
}

std::vector<VisibleStatisticsRow> ApplicationRuntime::monthlyStatisticsRows() const {
    return m_statisticsPresentation->monthlyStatisticsRows(snapshot(), m_selectedStatisticsMonth, today());
}

std::vector<VisibleStatisticsRow> ApplicationRuntime::lifetimeStatisticsRows() const {
    return m_statisticsPresentation->lifetimeStatisticsRows(snapshot(), today());
}

VisibleStatisticsSummary ApplicationRuntime::statisticsSummary() const {
    return m_statisticsPresentation->statisticsSummary(m_selectedStatisticsMode, snapshot(), m_selectedStatisticsMonth,
                                                       today());
}

std::string ApplicationRuntime::statisticsHeading() const {
    return m_statisticsPresentation->statisticsHeading(m_selectedStatisticsMode, m_selectedStatisticsMonth);
}

std::optional<VisibleStatisticsPicker> ApplicationRuntime::statisticsPicker() const {
    const StatisticsPickerState state{m_isStatisticsPickerPresented, m_statisticsPickerMode,
                                      m_statisticsPickerDisplayedYear, m_statisticsPickerYearBlockStart};
    return m_statisticsPresentation->statisticsPicker(state, m_selectedStatisticsMonth, supportedGregorianYearRange());
}

// ---- Telemetry -----------------------------------------------------------------------------------------------

void ApplicationRuntime::setProductTelemetryParticipation(ProductTelemetryParticipation participation) {
    assign(m_productTelemetryParticipation, participation, &ApplicationRuntime::productTelemetryParticipationChanged);
}

void ApplicationRuntime::setTelemetryIdentifier(const std::optional<std::string>& identifier) {
    assign(m_telemetryIdentifier, identifier, &ApplicationRuntime::telemetryIdentifierChanged);
}

void ApplicationRuntime::setProductTelemetryChoiceFailureFeedback(const std::optional<std::string>& feedback) {
    assign(m_productTelemetryChoiceFailureFeedback, feedback,
           &ApplicationRuntime::productTelemetryChoiceFailureFeedbackChanged);
}

bool ApplicationRuntime::isProductTelemetryParticipationPromptPresented() const {
    return m_productTelemetryParticipation == ProductTelemetryParticipation::undecided;
}

void ApplicationRuntime::joinProductTelemetry() {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::undecided &&
        m_productTelemetryParticipation != ProductTelemetryParticipation::refused &&
        m_productTelemetryParticipation != ProductTelemetryParticipation::requiresReconsent) {
        return;
    }
    if (!m_productTelemetryDisclosure || !m_productTelemetryAdapter) {
        return;
    }
    const std::string identifier = m_telemetryIdentifier.value_or(Uuid::random().uuidString());
    try {
        m_persistence->replaceProductTelemetryParticipation(ProductTelemetryParticipation::participating, identifier,
                                                            *m_productTelemetryDisclosure);
    } catch (const std::exception&) {
        handleProductTelemetryChoicePersistenceFailure();
        return;
    }
    setTelemetryIdentifier(identifier);
    setProductTelemetryParticipation(ProductTelemetryParticipation::participating);
    m_productTelemetryAdapter->initialize(identifier);
    emitDailyFirstActiveIfNeeded(currentInstant());
}

void ApplicationRuntime::declineProductTelemetry() {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::undecided || !m_productTelemetryDisclosure) {
        return;
    }
    try {
        m_persistence->replaceProductTelemetryParticipation(ProductTelemetryParticipation::refused, std::nullopt,
                                                            *m_productTelemetryDisclosure);
    } catch (const std::exception&) {
        handleProductTelemetryChoicePersistenceFailure();
        return;
    }
    setTelemetryIdentifier(std::nullopt);
    setProductTelemetryParticipation(ProductTelemetryParticipation::refused);
}

void ApplicationRuntime::dismissProductTelemetryChoiceFailure() {
    setProductTelemetryChoiceFailureFeedback(std::nullopt);
}

// The prompt closes; nothing is captured for the rest of the run unless the person joins again.
void ApplicationRuntime::handleProductTelemetryChoicePersistenceFailure() {
    setProductTelemetryParticipation(m_telemetryIdentifier ? ProductTelemetryParticipation::requiresReconsent
                                                           : ProductTelemetryParticipation::refused);
    setProductTelemetryChoiceFailureFeedback(productTelemetryChoiceFailureText);
}

// The marker is written before the event is captured: a day counts once even when the event goes no further.
void ApplicationRuntime::emitDailyFirstActiveIfNeeded(Instant instant) {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating || !m_telemetryIdentifier) {
        return;
    }
    // The telemetry day is the mainland-China day, whatever the configured calendar and zone.
    const Calendar chinaCalendar = ApplicationConfiguration::mainlandChinaCalendar();
    const auto day = CalendarDate::from(instant, chinaCalendar, false);
    if (!day) {
        return;
    }
    try {
        const auto marker = m_persistence->productTelemetryDailyFirstActiveMarker();
        if (marker && marker->telemetryIdentifier == *m_telemetryIdentifier) {
            const auto order = day->comparison(marker->date, chinaCalendar);
            if (!order || *order != std::weak_ordering::greater) {
                return;
            }
        }
        m_persistence->replaceProductTelemetryDailyFirstActiveMarker({*m_telemetryIdentifier, *day});
    } catch (const std::exception&) {
        // The next activation tries again.
        return;
    }
    captureProductTelemetryEvent(
        ProductTelemetryEventName::dailyFirstActive,
        {{"activity_preset_count",
          ProductTelemetryPropertyValue::integer(static_cast<std::int64_t>(activityPresets().size()))},
         {"lifetime_recording_day_total", ProductTelemetryPropertyValue::integer(recordingDayTotal())}},
        instant);
}

std::vector<std::string> ApplicationRuntime::productTelemetrySettingsVisibleTexts() const {
    if (!m_productTelemetryDisclosure ||
        m_productTelemetryParticipation == ProductTelemetryParticipation::unavailable) {
        return {};
    }
    std::vector<std::string> texts{"遥测参与状态", productTelemetryStatusLine(m_productTelemetryParticipation)};
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating) {
        texts.emplace_back("参加匿名使用改进");
    }
    const auto disclosureTexts = m_productTelemetryDisclosure->visibleTexts();
    texts.insert(texts.end(), disclosureTexts.begin(), disclosureTexts.end());
    return texts;
}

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
