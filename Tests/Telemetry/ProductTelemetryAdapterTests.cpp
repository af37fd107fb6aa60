#include "Support/EventLoop.h"
#include "Telemetry/ProductTelemetryAdapter.h"

#include <gtest/gtest.h>

namespace {

using Delivery = ProductTelemetryDeliveryOutcome;
using Deletion = ProductTelemetryDeletionOutcome;
using Effect = ProductTelemetryAdapterEffect;
using Events = std::vector<ProductTelemetrySemanticEvent>;

ProductTelemetrySemanticEvent event(const char* name, double seconds) {
    return {name, Instant{seconds}, {{"platform", ProductTelemetryPropertyValue::string("macOS")}}};
}

const auto a = event("statistics_opened", 1);
const auto b = event("image_saved", 2);
const auto c = event("share_preview_opened", 3);
const auto d = event("statistics_opened", 4);

const auto flush = Effect::queueAction(ProductTelemetryQueueAction::flush);
const auto discardAll = Effect::queueAction(ProductTelemetryQueueAction::discardAll);

TEST(CapturingProductTelemetryAdapterTests, WithoutAScriptEveryEventIsDeliveredAtOnce) {
    CapturingProductTelemetryAdapter adapter({}, {});
    adapter.capture(a);
    adapter.capture(b);
    adapter.performQueueAction(ProductTelemetryQueueAction::flush);
    EXPECT_EQ(adapter.queuedEvents(), Events{});
    EXPECT_EQ(adapter.effects(), (std::vector<Effect>{Effect::captured(a), Effect::captured(b), flush}));
}

TEST(CapturingProductTelemetryAdapterTests, EventsQueueBehindOlderOnesWithoutAnAttempt) {
    CapturingProductTelemetryAdapter adapter({Delivery::offline(), Delivery::accepted(), Delivery::offline()}, {});
    adapter.capture(a);
    adapter.capture(b); // behind a: consumes nothing
    EXPECT_EQ(adapter.queuedEvents(), (Events{a, b}));

    // a goes with `accepted`, b meets the `offline` that b's capture left unused.
    adapter.performQueueAction(ProductTelemetryQueueAction::flush);
    EXPECT_EQ(adapter.queuedEvents(), Events{b});

    // The script is spent: every attempt from now on is accepted.
    adapter.performQueueAction(ProductTelemetryQueueAction::flush);
    adapter.capture(c);
    EXPECT_EQ(adapter.queuedEvents(), Events{});
    EXPECT_EQ(adapter.effects(),
              (std::vector<Effect>{Effect::captured(a), Effect::captured(b), flush, flush, Effect::captured(c)}));
}

TEST(CapturingProductTelemetryAdapterTests, EachFailedFlushConsumesOneOutcomeAndKeepsTheHead) {
    CapturingProductTelemetryAdapter adapter({Delivery::offline(), Delivery::timedOut(), Delivery::rejected(503)}, {});
    adapter.capture(a);
    for (int attempt = 0; attempt < 2; ++attempt) {
        adapter.performQueueAction(ProductTelemetryQueueAction::flush);
        EXPECT_EQ(adapter.queuedEvents(), Events{a}) << "flush " << attempt;
    }
    adapter.performQueueAction(ProductTelemetryQueueAction::flush);
    EXPECT_EQ(adapter.queuedEvents(), Events{});
}

TEST(CapturingProductTelemetryAdapterTests, DiscardingEmptiesTheQueueAndKeepsTheScript) {
    CapturingProductTelemetryAdapter adapter({Delivery::offline(), Delivery::offline(), Delivery::rejected(500)}, {});
    adapter.capture(a);
    adapter.capture(b);
    adapter.capture(c);
    adapter.performQueueAction(ProductTelemetryQueueAction::discardAll);
    EXPECT_EQ(adapter.queuedEvents(), Events{});
    adapter.performQueueAction(ProductTelemetryQueueAction::flush); // empty queue: no attempt

    adapter.capture(d); // meets the second `offline`
    EXPECT_EQ(adapter.queuedEvents(), Events{d});
    adapter.performQueueAction(ProductTelemetryQueueAction::flush); // meets the rejection
    EXPECT_EQ(adapter.queuedEvents(), Events{d});
    adapter.performQueueAction(ProductTelemetryQueueAction::flush);
    EXPECT_EQ(adapter.queuedEvents(), Events{});

    EXPECT_EQ(adapter.effects(), (std::vector<Effect>{Effect::captured(a), Effect::captured(b), Effect::captured(c),
                                                      discardAll, flush, Effect::captured(d), flush, flush}));
}

TEST(CapturingProductTelemetryAdapterTests, InitializeResetAndDeletionAreLoggedInOrder) {
    CapturingProductTelemetryAdapter adapter({Delivery::offline()}, {Deletion::rejected(404), Deletion::timedOut()});
    adapter.initialize("ID");
    adapter.initialize("ID");
    adapter.capture(a);
    adapter.reset();
    EXPECT_EQ(awaitTask(adapter.requestDeletion("ID")), Deletion::rejected(404));
    EXPECT_EQ(awaitTask(adapter.requestDeletion("ID")), Deletion::timedOut());
    EXPECT_EQ(awaitTask(adapter.requestDeletion("OTHER")), Deletion::accepted());

    // Neither reset nor deletion touches the queue or the delivery script.
    EXPECT_EQ(adapter.queuedEvents(), Events{a});
    EXPECT_EQ(adapter.effects(),
              (std::vector<Effect>{Effect::initialized("ID"), Effect::initialized("ID"), Effect::captured(a),
                                   Effect::reset(), Effect::deletionRequested("ID", Deletion::rejected(404)),
                                   Effect::deletionRequested("ID", Deletion::timedOut()),
                                   Effect::deletionRequested("OTHER", Deletion::accepted())}));
}

// An adapter that reports neither its log nor its queue.
class SilentAdapter final : public ProductTelemetryAdapter {
public:
    void initialize(const std::string&) override {}
    void capture(const ProductTelemetrySemanticEvent&) override {}
    void performQueueAction(ProductTelemetryQueueAction) override {}
    void reset() override {}
    Task<ProductTelemetryDeletionOutcome> requestDeletion(std::string) override { co_return Deletion::accepted(); }
};

TEST(CapturingProductTelemetryAdapterTests, TheReportReadsOnlyWhatAnAdapterReports) {
    const std::shared_ptr<ProductTelemetryAdapter> adapter = std::make_shared<CapturingProductTelemetryAdapter>(
        std::vector<Delivery>{Delivery::offline()}, std::vector<Deletion>{});
    adapter->initialize("ID");
    adapter->capture(a);
    EXPECT_EQ(reportedEffects(adapter.get()), (std::vector<Effect>{Effect::initialized("ID"), Effect::captured(a)}));
    EXPECT_EQ(reportedQueuedEvents(adapter.get()), Events{a});

    SilentAdapter silent;
    silent.capture(a);
    EXPECT_TRUE(reportedEffects(&silent).empty());
    EXPECT_TRUE(reportedQueuedEvents(&silent).empty());
    EXPECT_TRUE(reportedEffects(nullptr).empty());
    EXPECT_TRUE(reportedQueuedEvents(nullptr).empty());
}

} // namespace
