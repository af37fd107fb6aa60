#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

// The rows of `image` with a painted pixel.
std::pair<int, int> paintedRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// A word longer than the width breaks within only where the label asks for it; otherwise it stays whole on one line
// and runs past the edge.
TEST(FontTextLabelTests, AWordLongerThanTheWidthBreaksWithinOnlyWhenAsked) {
    const QFont font = systemFont(14);
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const int width = static_cast<int>(QFontMetricsF(font).horizontalAdvance(word) / 3);
    const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(font).height()));
    struct Case {
        bool breaks;
        bool severalLines;
    };
    for (const Case sample : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(sample.breaks);
        FontTextLabel label(font, Qt::black);
        label.setWrapping(true, 2);
        label.setBreaksWithinWords(sample.breaks);
        label.setText(word);
        EXPECT_EQ(label.heightForWidth(width) > oneLine, sample.severalLines);
        EXPECT_EQ(label.accessibleName(), word);
    }
}

// Given less height than its lines take, wrapped text shows the lines that fit and nothing below them.
TEST(FontTextLabelTests, WrappedTextGivenTooLittleHeightShowsOnlyTheLinesThatFit) {
    const QFont font = systemFont(14);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("three four"));
    const double whole = FontTextLabel::layout(text, font, width, 4, Qt::AlignLeft);
    const double lineHeight = QFontMetricsF(font).height();
    ASSERT_GT(whole, 3 * lineHeight);

    QImage image(static_cast<int>(width) + 40, static_cast<int>(std::ceil(whole)) + 10,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const double shown =
        FontTextLabel::layout(text, font, width, 4, Qt::AlignLeft, &painter, {}, Qt::black, 2 * lineHeight + 4);
    painter.end();
    EXPECT_GT(shown, lineHeight);
    EXPECT_LE(shown, 2 * lineHeight + 4);
    const auto [first, last] = paintedRows(image);
    EXPECT_GE(first, 0);
    EXPECT_LE(last, static_cast<int>(std::ceil(shown)));
    EXPECT_DOUBLE_EQ(FontTextLabel::layout(text, font, width, 4, Qt::AlignLeft, nullptr, {}, Qt::black, unbounded),
                     whole);
}

} // namespace
