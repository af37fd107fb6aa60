/*
 * Checks the two-segment switch between the Activities and Calendar pages through the
 * accessibility tree, the way an assistive tool would read and press it. Each test shows a
 * configuration, looks up the switcher by identifier and reads its children, help text or frames.
 * Presses go through the element, and the result is read back from the runtime after settling.
 */
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;

class PrimaryPageSwitcherTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    // A missing attribute, or one that is not held as a double, counts as not selected, because
    // the typed read then gives a null pointer. Otherwise any non-zero number means selected.
    static bool isSelected(const AccessibilityElement& segment) {
        const AccessibilityRead read = segment.attribute(AccessibilityAttribute::selected);
        return read.as<double>() != nullptr && *read.as<double>() != 0;
    }
};

TEST_F(PrimaryPageSwitcherTest, OneContainerWithActivitiesThenCalendarAndTheShownPageSelected) {
    show(configuration(gregorianDay(2026, 9, 14)));
    const AccessibilityElement switcher = element(Id::primaryPageSwitch);
    const std::vector<AccessibilityElement> segments = switcher.children();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(label(segments[0]), QStringLiteral("Activities"));
    EXPECT_EQ(label(segments[1]), QStringLiteral("Calendar"));
    EXPECT_EQ(segments[0].role(), AccessibilityRole::button);
    EXPECT_FALSE(isSelected(segments[0]));
    EXPECT_TRUE(isSelected(segments[1]));
    const QRectF whole = frame(switcher);
    // The segments sit 4 in from the switcher's edges and touch each other: the first spans 4 to
    // 92, so the second starts at 4 + 88 = 92.
    EXPECT_EQ(frame(segments[0]), QRectF(whole.left() + 4, whole.top() + 4, 88, 36));
    EXPECT_EQ(frame(segments[1]), QRectF(whole.left() + 92, whole.top() + 4, 88, 36));

    EXPECT_EQ(segments[0].performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::activity);
    // The activities page has its own switcher; the calendar's is gone with its page.
    const std::vector<AccessibilityElement> shown = element(Id::primaryPageSwitch).children();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(isSelected(shown[0]));
    EXPECT_FALSE(find(Id::primaryMonthContext));

    // Pressing the shown page asks again and changes nothing.
    EXPECT_EQ(shown[0].performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::activity);
}

TEST_F(PrimaryPageSwitcherTest, TheHelpTextFollowsTheConfigurationsReduceMotionOverride) {
    struct Case {
        std::optional<bool> reduceMotion;
        std::string_view help;
    };
    // No override is expected to read the same as an explicit false; true alone changes the text.
    for (const Case& item :
         {Case{std::nullopt, Label::pagesChangeWithAnimation}, Case{true, Label::pagesChangeWithoutAnimation},
          Case{false, Label::pagesChangeWithAnimation}}) {
        auto config = configuration(gregorianDay(2026, 9, 14));
        config.reduceMotionOverride = item.reduceMotion;
        show(config);
        EXPECT_EQ(help(element(Id::primaryPageSwitch)), qText(item.help));
    }
}

} // namespace
