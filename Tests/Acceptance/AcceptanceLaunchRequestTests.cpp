#include "Acceptance/AcceptanceLaunchRequest.h"

#include <gtest/gtest.h>

namespace {

using Interaction = ApplicationAcceptanceInteraction;

constexpr const char* report = "MORROWLEAF_ACCEPTANCE_REPORT";
constexpr const char* controls = "MORROWLEAF_ACCEPTANCE_CONTROLS";
constexpr const char* interactions = "MORROWLEAF_ACCEPTANCE_INTERACTIONS";

TEST(AcceptanceLaunchRequestTests, OnlyTheReportVariableStartsARun) {
    EXPECT_EQ(AcceptanceLaunchRequest::fromEnvironment({}), std::nullopt);
    EXPECT_EQ(
        AcceptanceLaunchRequest::fromEnvironment({{controls, R"(["Today"])"},
                                                  {interactions, R"([{"pressEscape":{}}])"},
                                                  {"MORROWLEAF_ACCEPTANCE_CONFIGURATION", "/tmp/configuration.json"}}),
        std::nullopt);
    // Any value, the empty one too, starts a run; the name is checked only when the report is written.
    const auto empty = AcceptanceLaunchRequest::fromEnvironment({{report, ""}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->reportName, "");
    EXPECT_FALSE(empty->hasScript());
    EXPECT_EQ(AcceptanceLaunchRequest::fromEnvironment({{report, "../x"}})->reportName, "../x");
}

TEST(AcceptanceLaunchRequestTests, EachListDecodesWholeOrNotAtAll) {
    struct Case {
        const char* name;
        ProcessEnvironment environment;
        std::vector<std::string> controls;
        std::vector<Interaction> interactions;
    };
    const Case cases[] = {
        {"both",
         {{report, "r.json"}, {controls, R"(["Today","Next month"])"}, {interactions, R"([{"pressEscape":{}}])"}},
         {"Today", "Next month"},
         {Interaction::PressEscape{}}},
        {"a number among the labels", {{report, "r.json"}, {controls, R"(["Today",3])"}}, {}, {}},
        {"an empty script", {{report, "r.json"}, {interactions, "[]"}}, {}, {}},
        {"labels and an undecodable script",
         {{report, "r.json"}, {controls, R"(["Calendar"])"}, {interactions, R"([{"noSuchCase":{}}])"}},
         {"Calendar"},
         {}},
        {"a script and labels that are no JSON",
         {{report, "r.json"}, {controls, "Today"}, {interactions, R"([{"activateControl":{"label":"Today"}}])"}},
         {},
         {Interaction::ActivateControl{"Today"}}},
        {"an object for a list", {{report, "r.json"}, {controls, R"({"label":"Today"})"}}, {}, {}},
    };
    for (const Case& item : cases) {
        const auto request = AcceptanceLaunchRequest::fromEnvironment(item.environment);
        ASSERT_TRUE(request) << item.name;
        EXPECT_EQ(request->controlLabels, item.controls) << item.name;
        EXPECT_EQ(request->interactions, item.interactions) << item.name;
        EXPECT_EQ(request->hasScript(), !item.controls.empty() || !item.interactions.empty()) << item.name;
    }
}

} // namespace
