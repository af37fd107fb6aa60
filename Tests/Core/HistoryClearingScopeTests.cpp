#include "Core/HistoryClearingScope.h"
#include "Platform/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryClearingScopeTests, RawValuesAndConfirmationTexts) {
    EXPECT_EQ(historyClearingScope("history"), HistoryClearingScope::history);
    EXPECT_EQ(historyClearingScope("all"), HistoryClearingScope::all);
    EXPECT_FALSE(historyClearingScope("History"));
    EXPECT_FALSE(historyClearingScope(""));
    EXPECT_EQ(nlohmann::json(HistoryClearingScope::all), "all");
    EXPECT_EQ(Json::parse(R"("history")").get<HistoryClearingScope>(), HistoryClearingScope::history);
    EXPECT_THROW(Json::parse(R"("everything")").get<HistoryClearingScope>(), JsonDecodingError);

    EXPECT_EQ(confirmationTitle(HistoryClearingScope::history), "Clear history?");
    EXPECT_EQ(confirmationTitle(HistoryClearingScope::all), "Clear all data?");
    const std::string historyDetail = "All records and progress will be deleted. Activity names and colors will be "
                                      "kept, with tracking starting again today.";
    EXPECT_EQ(confirmationDetail(HistoryClearingScope::history, 0), historyDetail);
    EXPECT_EQ(confirmationDetail(HistoryClearingScope::history, 5), historyDetail);
    EXPECT_EQ(confirmationDetail(HistoryClearingScope::all, 0),
              "All records and 0 activities will be deleted, leaving an empty calendar.");
    EXPECT_EQ(confirmationDetail(HistoryClearingScope::all, 1),
              "All records and 1 activity will be deleted, leaving an empty calendar.");
    EXPECT_EQ(confirmationDetail(HistoryClearingScope::all, 12),
              "All records and 12 activities will be deleted, leaving an empty calendar.");
}

} // namespace
