#include "Presentation/Sharing/ShareMonthImageRenderer.h"
#include "Presentation/Sharing/ShareMonthSamples.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

using namespace ShareMonthSamples;

TEST(ShareMonthImageRendererTests, CanvasGrowsWithAThirdRowOfBarsAndWithTheIdentityLine) {
    struct Case {
        int lines;
        std::optional<std::string> identityLine;
        double points;
        double pixels;
    };
    for (const auto& [lines, identityLine, points, pixels] : std::vector<Case>{
             {4, std::nullopt, 914, 1828},
             {5, std::nullopt, 950, 1900},
             {4, "12 days recorded", 948, 1896},
             {9, "12 days recorded", 984, 1968},
             {0, "", 948, 1896},
         }) {
        auto month = emptySeptember();
        addLines(month, indexOfSeptember(10), lines, activities());
        month.identityLine = identityLine;
        SCOPED_TRACE(testing::Message() << lines << " lines, identity line " << identityLine.has_value());
        EXPECT_EQ(ShareMonthImageRenderer::canvasHeight(month), points);
        const auto result = ShareMonthImageRenderer::render(month);
        EXPECT_EQ(result.pixelSize, (VisibleElementSize{2800, pixels}));
    }
}

TEST(ShareMonthImageRendererTests, WritesAnOpaqueSRGBPNGOfThePaintedSize) {
    const auto month = busySeptember();
    const auto result = ShareMonthImageRenderer::render(month);
    ASSERT_TRUE(result.pngData.startsWith("\x89PNG\r\n\x1a\n"));

    QBuffer buffer;
    buffer.setData(result.pngData);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(2800, 1900));
    EXPECT_EQ(result.pixelSize, (VisibleElementSize{2800, 1900}));
    EXPECT_TRUE(image.colorSpace() == QColorSpace(QColorSpace::SRgb));

    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    int translucent = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            translucent += line[4 * x + 3] != 255 ? 1 : 0;
        }
    }
    EXPECT_EQ(translucent, 0);
    // The background's light colour shows at the canvas's top-left corner.
    EXPECT_EQ(pixels.pixelColor(0, 0).name(), "#fcfcfe");
}

TEST(ShareMonthImageRendererTests, RendersTheSameMonthToTheSameBytes) {
    const auto month = busySeptember();
    EXPECT_EQ(ShareMonthImageRenderer::render(month), ShareMonthImageRenderer::render(month));
}

} // namespace
