#include <QRectF>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

namespace {

// A failed comparison of these values shows them as a person reads them.
TEST(QtPrintersTests, FailedComparisonsPrintQtValuesAsText) {
    EXPECT_EQ(::testing::PrintToString(QString("Add \"Run\"")), "\"Add \\\"Run\\\"\"");
    EXPECT_EQ(::testing::PrintToString(QRectF(10.5, -2, 120, 40.25)), "QRectF(10.5, -2 120x40.25)");
    EXPECT_EQ(::testing::PrintToString(QSize(920, 680)), "QSize(920x680)");
}

} // namespace
