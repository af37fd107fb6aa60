/*
 * Drives an application runtime through joining, declining and activation, and checks what
 * telemetry leaves behind. Each test builds a runtime over a store file, with the adapter and
 * disclosure passed in as dependencies, then compares three things: the runtime's own state and
 * visible texts, the adapter's log of effects, and the rows committed to the file. The clock is
 * the shared variable now, which a test sets before the call that is to read it. Log checks depend
 * on order, so later steps pass over the entries that earlier steps have accounted for.
 */
#include "Core/ApplicationMetadata.h"
#include "Support/RuntimeTestSupport.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace {

using testing::ElementsAre;

// The alert text expected after any choice that could not be saved, the same for joining and for
// declining.
const std::string failureText = "选择未能保存，本次使用期间不会启动匿名使用改进，请稍后重试。";

// New York is four hours behind UTC after 8 March 2026 and Shanghai eight hours ahead: the mainland-China day
// starts at noon in New York.
Instant newYorkTime(std::int64_t marchDay, int hour, int minute = 0) {
    // Works as an offset from noon, so morning hours come out negative: (10, 11, 30) gives -3600 +
    // 1800 = -1800 seconds, half an hour before noon, which is 23:30 in Shanghai.
    return noonOf(2026, 3, marchDay).addingSeconds((hour - 12) * 3600.0 + minute * 60.0);
}

// Converts nothing between time zones: the caller gives the date as it already reads in Shanghai.
CalendarDate shanghaiDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    return CalendarDate::make(year, month, day);
}

// The adapter's log in short: "initialized ID", the captured event's name, or the queue action.
std::vector<std::string> effects(const CapturingProductTelemetryAdapter& adapter, std::size_t skipped = 0) {
    std::vector<std::string> lines;
    const auto all = adapter.effects();
    // The skipped count covers entries of every kind, not events alone. A count at or past the end
    // of the log gives an empty list.
    for (std::size_t index = skipped; index < all.size(); ++index) {
        std::visit(
            [&](const auto& effect) {
                using Effect = std::decay_t<decltype(effect)>;
                if constexpr (std::is_same_v<Effect, ProductTelemetryAdapterEffect::Initialized>) {
                    lines.push_back("initialized " + effect.telemetryIdentifier);
                } else if constexpr (std::is_same_v<Effect, ProductTelemetryAdapterEffect::Captured>) {
                    lines.push_back(effect.event.name);
                } else if constexpr (std::is_same_v<Effect, ProductTelemetryAdapterEffect::QueueAction>) {
                    lines.push_back(std::string(rawValue(effect.action)));
                } else {
                    // An effect of another kind still takes a place in the list, so an exact
                    // comparison fails on it instead of passing over it unnoticed.
                    lines.push_back("other");
                }
            },
            all[index].value);
    }
    return lines;
}

// Adds two ways to read back what was stored, and the settings texts that each participation
// status should show.
class ApplicationRuntimeTelemetryTests : public RuntimeTest {
protected:
    // A metadata row as committed to the store file, read through a connection of its own.
    std::optional<std::string> storedRow(std::string_view key) const {
        // A second container on the same file sees what was saved, not changes still pending in
        // the runtime's context. That is what lets a test tell a failed save from a successful
        // one.
        ModelContainer container(LocalPersistence::schema(), ModelConfiguration::onDisk("Read", storePath()));
        const auto row = ApplicationMetadata::row(container.mainContext(), key);
        return row ? std::optional(row->value()) : std::nullopt;
    }

    std::optional<ProductTelemetryDailyFirstActiveMarker> storedMarker(const ApplicationConfiguration& config) const {
        std::optional<ProductTelemetryDailyFirstActiveMarker> marker;
        // The store is only at hand inside the callback, so the marker is carried out through the
        // captured variable.
        seed(config, [&](LocalPersistence& store) { marker = store.productTelemetryDailyFirstActiveMarker(); });
        return marker;
    }

    // Builds the list in display order: heading, status, the offer to join if there is one, then
    // the disclosure's texts. Tests compare the whole list, so a text out of place fails as much
    // as a missing one.
    static std::vector<std::string> settingsTexts(const std::string& status, bool offersJoining) {
        std::vector<std::string> texts{"遥测参与状态", status};
        if (offersJoining) {
            texts.emplace_back("参加匿名使用改进");
        }
        const auto disclosure = completeDisclosure().visibleTexts();
        texts.insert(texts.end(), disclosure.begin(), disclosure.end());
        return texts;
    }
};

TEST_F(ApplicationRuntimeTelemetryTests, EveryRunStartsUnavailableAndStaysSo) {
    const auto adapter = capturingAdapter();
    ApplicationRuntime::Dependencies dependencies;
    // Only the adapter is set, with no disclosure beside it. That is not enough to make telemetry
    // available, so the calls below must change nothing.
    dependencies.productTelemetryAdapter = adapter;
    const auto runtime = makeRuntime(configuration(), dependencies);
    runtime->joinProductTelemetry();
    runtime->declineProductTelemetry();
    runtime->applicationDidBecomeActive();
    runtime->showStatistics();
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::unavailable);
    EXPECT_FALSE(runtime->isProductTelemetryParticipationPromptPresented());
    EXPECT_TRUE(runtime->productTelemetrySettingsVisibleTexts().empty());
    // No prompt stands in front of the main content when telemetry is unavailable.
    EXPECT_EQ(runtime->presentedMainContent(), "Statistics");
    EXPECT_TRUE(adapter->effects().empty());
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryParticipation), std::nullopt);

    // The configuration's telemetry section is read, never applied.
    auto configured = configuration();
    configured.productTelemetry =
        ProductTelemetryConfiguration{ProductTelemetryAdapterConfiguration::capturing({}, {}), completeDisclosure()};
    configured.productTelemetryAcceptanceTestingEnabled = true;
    // No dependencies are passed, so the adapter and disclosure found in the configuration are the
    // only ones the runtime could have picked up.
    const auto other = makeRuntime(configured);
    EXPECT_EQ(other->productTelemetryParticipation(), ProductTelemetryParticipation::unavailable);
    EXPECT_EQ(other->productTelemetryDisclosure(), std::nullopt);
    EXPECT_EQ(other->productTelemetryAdapter(), nullptr);
}

TEST_F(ApplicationRuntimeTelemetryTests, DecliningAtThePromptNeedsOnlyTheDisclosure) {
    // The disclosure is supplied but the adapter is null, which is enough to ask for a choice.
    const auto runtime = makeRuntime(configuration(), withTelemetry(nullptr));
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::undecided);
    EXPECT_TRUE(runtime->isProductTelemetryParticipationPromptPresented());
    runtime->showSettings();
    // While the choice is open the prompt takes the place of the settings just asked for; they
    // appear once the choice is made, as checked after declining.
    EXPECT_EQ(runtime->presentedMainContent(), "匿名使用改进");
    EXPECT_EQ(runtime->productTelemetrySettingsVisibleTexts(), settingsTexts("当前状态：暂未选择", true));

    // Joining needs an adapter.
    runtime->joinProductTelemetry();
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::undecided);
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryParticipation), std::nullopt);

    runtime->declineProductTelemetry();
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::refused);
    EXPECT_EQ(runtime->telemetryIdentifier(), std::nullopt);
    EXPECT_FALSE(runtime->isProductTelemetryParticipationPromptPresented());
    EXPECT_EQ(runtime->presentedMainContent(), "Settings");
    EXPECT_EQ(runtime->productTelemetrySettingsVisibleTexts(), settingsTexts("当前状态：未参加", true));
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryParticipation), "refused");
    // A refusal is stored without creating an identifier.
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryIdentifier), std::nullopt);
    // Compared as a parsed value, so the layout of the stored JSON does not matter. The disclosure
    // is kept along with the choice made under it.
    EXPECT_EQ(nlohmann::json::parse(*storedRow(LocalPersistence::MetadataKey::productTelemetryDisclosure))
                  .get<ProductTelemetryDisclosure>(),
              completeDisclosure());
    EXPECT_EQ(runtime->productTelemetryChoiceFailureFeedback(), std::nullopt);
}

TEST_F(ApplicationRuntimeTelemetryTests, JoiningStoresTheChoiceAndCountsTheFirstActivationOfEachShanghaiDay) {
    const auto config = configuration();
    seed(config, [](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        addActivity(store, 2, gregorianDay(2026, 1, 1));
        record(store, 1, gregorianDay(2026, 3, 1));
        record(store, 2, gregorianDay(2026, 3, 1));
        // Three records fall on two different days, so the event's lifetime total below must be 2:
        // days are counted, not records.
        record(store, 2, gregorianDay(2026, 3, 2));
    });
    // 9:00 in New York is 21:00 in Shanghai, still 10 March in both places.
    now = newYorkTime(10, 9);
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(config, withTelemetry(adapter));
    // A refusal is not final: the join that follows replaces it, and the log shows no trace of the
    // refusal.
    runtime->declineProductTelemetry();
    runtime->joinProductTelemetry();

    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::participating);
    const auto identifier = runtime->telemetryIdentifier();
    ASSERT_TRUE(identifier.has_value());
    ASSERT_TRUE(Uuid::fromString(*identifier).has_value());
    // Parsing and printing again must give the same text, so the identifier is already in the form
    // that Uuid itself writes.
    EXPECT_EQ(Uuid::fromString(*identifier)->uuidString(), *identifier);
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryParticipation), "participating");
    EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryIdentifier), identifier);
    EXPECT_EQ(runtime->productTelemetrySettingsVisibleTexts(), settingsTexts("当前状态：已参加", false));

    // The adapter is initialized before the first event is captured. Joining counts as the day's
    // first activity, without waiting for an activation.
    EXPECT_THAT(effects(*adapter), ElementsAre("initialized " + *identifier, "daily_first_active"));
    const auto daily = capturedEvents(*adapter)[0];
    EXPECT_EQ(daily.timestamp, now);
    EXPECT_EQ(daily.properties.at("activity_preset_count"), ProductTelemetryPropertyValue::integer(2));
    EXPECT_EQ(daily.properties.at("lifetime_recording_day_total"), ProductTelemetryPropertyValue::integer(2));
    EXPECT_EQ(storedMarker(config), (ProductTelemetryDailyFirstActiveMarker{*identifier, shanghaiDay(2026, 3, 10)}));

    // Joining again does nothing.
    runtime->joinProductTelemetry();
    EXPECT_EQ(adapter->effects().size(), 2u);

    // Later the same Shanghai day: the queue is flushed, no event.
    now = newYorkTime(10, 11, 30);
    runtime->applicationDidBecomeActive();
    EXPECT_THAT(effects(*adapter, 2), ElementsAre("flush"));
    // The next Shanghai day, though New York's date has not changed.
    now = newYorkTime(10, 12, 30);
    runtime->applicationDidBecomeActive();
    EXPECT_THAT(effects(*adapter, 3), ElementsAre("flush", "daily_first_active"));
    EXPECT_EQ(storedMarker(config)->date, shanghaiDay(2026, 3, 11));
    // A clock set back to the day before counts nothing.
    now = newYorkTime(10, 9);
    runtime->applicationDidBecomeActive();
    EXPECT_THAT(effects(*adapter, 5), ElementsAre("flush"));
    EXPECT_EQ(storedMarker(config)->date, shanghaiDay(2026, 3, 11));
}

TEST_F(ApplicationRuntimeTelemetryTests, OnlyTheMarkerOfTheHeldIdentifierHoldsBackTheDaysEvent) {
    const auto config = configuration();
    now = newYorkTime(10, 9);
    seed(config, [](LocalPersistence& store) {
        // The marker has today's Shanghai date but belongs to another identifier, so it must not
        // stop the event.
        store.replaceProductTelemetryDailyFirstActiveMarker({"OTHER-ID", shanghaiDay(2026, 3, 10)});
    });
    const auto adapter = capturingAdapter();
    makeRuntime(config, withTelemetry(adapter))->joinProductTelemetry();
    EXPECT_EQ(capturedEvents(*adapter).size(), 1u);

    // A kept identifier is joined with again, and its marker of today holds the event back.
    const std::string kept = storedMarker(config)->telemetryIdentifier;
    const auto keptAdapter = capturingAdapter();
    auto dependencies = withTelemetry(keptAdapter);
    dependencies.telemetryIdentifier = kept;
    const auto rejoined = makeRuntime(config, dependencies);
    rejoined->joinProductTelemetry();
    EXPECT_EQ(rejoined->telemetryIdentifier(), kept);
    // Initialization alone is expected: the clock has not moved, so the marker already covers this
    // identifier and day.
    EXPECT_THAT(effects(*keptAdapter), ElementsAre("initialized " + kept));
}

TEST_F(ApplicationRuntimeTelemetryTests, AChoiceTheStoreRefusesEndsTelemetryForTheRunWithItsAlert) {
    const auto adapter = capturingAdapter();
    const auto failNextSave = [](ApplicationRuntime& runtime) {
        // The fault hits one save only, so it is set just before the choice whose save should
        // fail, and set again for each further failure.
        runtime.modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    };
    {
        // Joining and declining from the prompt, without an identifier: refused.
        for (const bool joining : {true, false}) {
            const auto runtime = makeRuntime(configuration(), withTelemetry(adapter));
            failNextSave(*runtime);
            joining ? runtime->joinProductTelemetry() : runtime->declineProductTelemetry();
            // The runtime falls back to refused in memory although nothing was written, and this
            // holds for a failed join as well as a failed decline.
            EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::refused);
            EXPECT_EQ(runtime->telemetryIdentifier(), std::nullopt);
            EXPECT_EQ(runtime->productTelemetryChoiceFailureFeedback(), failureText);
            EXPECT_FALSE(runtime->isProductTelemetryParticipationPromptPresented());
            runtime->dismissProductTelemetryChoiceFailure();
            EXPECT_EQ(runtime->productTelemetryChoiceFailureFeedback(), std::nullopt);
            // From refused a failed join stays refused.
            failNextSave(*runtime);
            runtime->joinProductTelemetry();
            EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::refused);
            EXPECT_EQ(runtime->productTelemetryChoiceFailureFeedback(), failureText);
        }
        // The one adapter is shared by all the runtimes in this test, so an empty log here covers
        // both passes of the loop.
        EXPECT_TRUE(adapter->effects().empty());
        EXPECT_EQ(storedRow(LocalPersistence::MetadataKey::productTelemetryParticipation), std::nullopt);
    }
    {
        // The store refuses an incomplete disclosure the same way.
        auto dependencies = withTelemetry(adapter);
        // A purpose made of spaces alone counts as missing. The runtime still starts with it, and
        // the failure shows only when the choice is saved.
        dependencies.productTelemetryDisclosure->purpose = "  ";
        const auto runtime = makeRuntime(configuration(), dependencies);
        runtime->joinProductTelemetry();
        EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::refused);
        EXPECT_EQ(runtime->productTelemetryChoiceFailureFeedback(), failureText);
        EXPECT_TRUE(adapter->effects().empty());
    }
    // With an identifier held, a failed join asks for consent again; a later join goes through with it.
    auto dependencies = withTelemetry(adapter);
    dependencies.telemetryIdentifier = "5A8E8E0C-3C4B-4F44-9F1D-2E8E7B0C1A22";
    const auto runtime = makeRuntime(configuration(), dependencies);
    failNextSave(*runtime);
    runtime->joinProductTelemetry();
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::requiresReconsent);
    EXPECT_EQ(runtime->productTelemetrySettingsVisibleTexts(),
              settingsTexts("当前状态：数据处理说明已更新，匿名使用改进已暂停", true));
    // An event offered while consent is pending is dropped: it is absent from the exact log
    // checked after the later join.
    runtime->captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
    EXPECT_TRUE(adapter->effects().empty());
    // No fault is set this time, so the save succeeds and the identifier supplied at the start is
    // used, not a new one.
    runtime->joinProductTelemetry();
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::participating);
    EXPECT_THAT(effects(*adapter),
                ElementsAre("initialized 5A8E8E0C-3C4B-4F44-9F1D-2E8E7B0C1A22", "daily_first_active"));
}

TEST_F(ApplicationRuntimeTelemetryTests, ADayWhoseMarkerCannotBeStoredIsTriedAgainAtTheNextActivation) {
    const auto config = configuration();
    now = newYorkTime(10, 9);
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(config, withTelemetry(adapter));
    // The result serves as the number of log entries to pass over, so the checks below see only
    // what follows the join.
    const auto joined = joinTelemetry(*runtime, *adapter);

    // 13:00 in New York is 01:00 on 12 March in Shanghai, so the stored marker of 10 March is out
    // of date.
    now = newYorkTime(11, 13);
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    runtime->applicationDidBecomeActive();
    // The event is held back when its marker cannot be saved; sending it anyway would let the next
    // activation count the same day twice. The flush does not depend on that save.
    EXPECT_THAT(effects(*adapter, joined), ElementsAre("flush"));
    EXPECT_EQ(storedMarker(config)->date, shanghaiDay(2026, 3, 10));
    // The clock is unchanged and the fault is used up, so this activation stores the marker and
    // sends the event. The marker goes straight from the 10th to the 12th, with no event for the
    // 11th.
    runtime->applicationDidBecomeActive();
    EXPECT_THAT(effects(*adapter, joined), ElementsAre("flush", "flush", "daily_first_active"));
    EXPECT_EQ(storedMarker(config)->date, shanghaiDay(2026, 3, 12));
}

} // namespace
