#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"

#include <QAbstractScrollArea>

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;

class ProductTelemetryParticipationPromptViewTest : public RootViewTest {
protected:
    bool isFocused(const AccessibilityElement& element) {
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::focused);
        const double* focused = read.as<double>();
        return focused != nullptr && *focused != 0;
    }
};

TEST_F(ProductTelemetryParticipationPromptViewTest, ThePromptShowsTheStatementAndFocusesJoin) {
    auto dependencies = withTelemetry(capturingAdapter());
    dependencies.productTelemetryDisclosure->dataCategories = {"使用事件", "应用版本"};
    show(configuration(), QSize(1360, 780), dependencies);
    const AccessibilityElement prompt = element(Id::telemetryParticipationPrompt);
    EXPECT_EQ(frame(prompt), QRectF(340, 120, 680, 540));
    EXPECT_TRUE(find(Id::telemetryParticipationBackdrop));

    const AccessibilityElement join = element(Id::telemetryParticipationJoin);
    const AccessibilityElement decline = element(Id::telemetryParticipationDecline);
    EXPECT_EQ(label(join), qText(Label::joinProductTelemetry));
    EXPECT_EQ(help(join), qText(Label::joinProductTelemetry));
    EXPECT_EQ(label(decline), qText(Label::declineProductTelemetry));
    EXPECT_EQ(help(decline), qText(Label::declineProductTelemetry));
    EXPECT_TRUE(isFocused(join));
    EXPECT_FALSE(isFocused(decline));
    // The two share the row.
    EXPECT_EQ(frame(join).width(), frame(decline).width());
    EXPECT_EQ(frame(join).top(), frame(decline).top());

    // The statement scrolls in a 350-point area as wide as the card's column; its categories are read alone.
    std::vector<QAbstractScrollArea*> areas;
    for (auto* area : window().findChildren<QAbstractScrollArea*>()) {
        if (area->isVisible()) {
            areas.push_back(area);
        }
    }
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas.front()->height(), 350);
    EXPECT_EQ(areas.front()->width(), 680 - 48);
    for (const char* text :
         {"匿名使用改进", "参加前，请了解以下数据处理说明。", "运营方", "Quillory Studio", "使用事件", "应用版本"}) {
        const auto found = AccessibilityWalk::findFirst(prompt, [this, text](const AccessibilityElement& candidate) {
            return label(candidate) == QString::fromUtf8(text);
        });
        ASSERT_TRUE(found) << text;
        // Rows take the column's width, so that long values wrap at its edge.
        if (std::string_view(text) == "Quillory Studio") {
            EXPECT_GT(frame(*found).width(), 600);
        }
    }
}

TEST_F(ProductTelemetryParticipationPromptViewTest, EachChoiceReachesTheRuntimeThroughItsSeam) {
    struct Case {
        const char* name;
        bool withAdapter;
        std::string_view button;
        ProductTelemetryParticipation participation;
        bool promptStays;
    };
    const std::vector<Case> cases = {
        {"join", true, Id::telemetryParticipationJoin, ProductTelemetryParticipation::participating, false},
        {"decline", true, Id::telemetryParticipationDecline, ProductTelemetryParticipation::refused, false},
        // Joining needs an adapter; declining does not.
        {"join without adapter", false, Id::telemetryParticipationJoin, ProductTelemetryParticipation::undecided, true},
        {"decline without adapter", false, Id::telemetryParticipationDecline, ProductTelemetryParticipation::refused,
         false},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& test = cases[index];
        SCOPED_TRACE(test.name);
        auto config = configuration();
        config.storeURL = folder() / ("Case" + std::to_string(index)) / "Morrowleaf.store";
        auto dependencies = withTelemetry(test.withAdapter ? capturingAdapter() : nullptr);
        show(config, QSize(1360, 780), dependencies);
        ASSERT_EQ(runtime().productTelemetryParticipation(), ProductTelemetryParticipation::undecided);
        press(test.button);
        EXPECT_EQ(runtime().productTelemetryParticipation(), test.participation);
        EXPECT_EQ(find(Id::telemetryParticipationPrompt).has_value(), test.promptStays);
        EXPECT_EQ(runtime().telemetryIdentifier().has_value(),
                  test.participation == ProductTelemetryParticipation::participating);
    }
}

TEST_F(ProductTelemetryParticipationPromptViewTest, NothingInANormalRunShowsThePrompt) {
    show(configuration());
    EXPECT_EQ(runtime().productTelemetryParticipation(), ProductTelemetryParticipation::unavailable);
    EXPECT_FALSE(find(Id::telemetryParticipationPrompt));
    EXPECT_FALSE(find(Id::telemetryParticipationBackdrop));
}

} // namespace
