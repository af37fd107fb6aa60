#include "Accessibility/AccessibilityElement.h"
#include "Support/TelemetrySamples.h"
#include "Views/Style/ViewAccessibility.h"
#include "Views/Telemetry/ProductTelemetryDisclosureView.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The labels of the view's elements in order, and the texts they show.
struct Shown {
    QStringList labels;
    QStringList texts;
};

Shown shown(const ProductTelemetryDisclosure& disclosure) {
    installViewAccessibility();
    ProductTelemetryDisclosureView view(disclosure);
    view.resize(400, 600);
    view.show();
    QApplication::processEvents();
    Shown result;
    const auto element = AccessibilityElement::from(&view);
    for (const AccessibilityElement& child : element->children()) {
        result.labels.append(child.labels().value(0));
    }
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        result.texts.append(label->text());
    }
    return result;
}

TEST(ProductTelemetryDisclosureViewTests, RowsFollowTheStatementsFieldOrderWithTheRegionUntitled) {
    const Shown result = shown(completeDisclosure());
    EXPECT_EQ(result.labels,
              (QStringList{"运营方", "Quillory Studio", "联系渠道", "privacy@example.com", "收集的数据类别", "使用事件",
                           "用途", "Product improvement", "接收方", "Analytics", "处理区域：欧盟区域", "跨境传输",
                           "None", "保留期限", "30 days", "退出方式", "Settings", "删除说明", "On request"}));
    EXPECT_TRUE(result.texts.contains(QStringLiteral("\u2022 使用事件")));
}

TEST(ProductTelemetryDisclosureViewTests, AbsentValuesLeaveTheirRowsOutWhileEmptyOnesAndTheCategoryHeadingStay) {
    ProductTelemetryDisclosure disclosure;
    disclosure.purpose = "";
    EXPECT_EQ(shown(disclosure).labels, (QStringList{"收集的数据类别", "用途", ""}));

    ProductTelemetryDisclosure markup;
    markup.dataCategories = {"<b>bold</b>", "second"};
    const Shown result = shown(markup);
    EXPECT_EQ(result.labels, (QStringList{"收集的数据类别", "<b>bold</b>", "second"}));
    EXPECT_TRUE(result.texts.contains(QStringLiteral("\u2022 <b>bold</b>")));
}

} // namespace
