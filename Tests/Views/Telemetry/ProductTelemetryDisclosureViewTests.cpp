#include "Accessibility/AccessibilityElement.h"
#include "Support/TelemetrySamples.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Telemetry/ProductTelemetryDisclosureView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <algorithm>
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

TEST(ProductTelemetryDisclosureViewTests, AValueHoldingMarkupShowsItsCharacters) {
    installViewAccessibility();
    ProductTelemetryDisclosure disclosure;
    disclosure.recipient = "<b>Analytics</b>";
    ProductTelemetryDisclosureView view(disclosure);
    view.resize(400, 600);
    view.show();
    QApplication::processEvents();
    QLabel* shownValue = nullptr;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("<b>Analytics</b>")) {
            shownValue = label;
        }
    }
    ASSERT_NE(shownValue, nullptr);
    // The ink reaches as far right as the whole text set plainly does, tags included; read as markup it would end
    // after "Analytics".
    const QImage image = shownValue->grab().toImage();
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    int inkRight = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                inkRight = std::max(inkRight, x);
            }
        }
    }
    const QFontMetrics metrics(shownValue->font());
    EXPECT_GT(inkRight, metrics.horizontalAdvance(QStringLiteral("<b>Analytics</b>")) * 0.9);
}

} // namespace
