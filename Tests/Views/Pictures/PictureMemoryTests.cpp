#include "Views/Pictures/PictureMemory.h"

#include "Support/EventLoop.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void drawPattern(QImage& image) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(120, 60, 200, 180));
    painter.drawEllipse(QRectF(QPointF(3.5, 7.25), QSizeF(image.size()) * 0.8));
    painter.setPen(Qt::darkGreen);
    painter.drawLine(QPointF(0, image.height() - 1), QPointF(image.width() - 1, 0));
}

// Whether some mapping of this process holds `address`.
bool isMapped(const void* address) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    const auto wanted = reinterpret_cast<quintptr>(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= wanted &&
            wanted < range[1].toULongLong(nullptr, 16)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Small pictures and large ones (of odd widths and other depths too) lay their lines as QImage does and draw and copy
// as it does.
TEST(PictureMemoryTests, APictureDrawsAndCopiesAsAnImageOfItsSizeDoes) {
    struct Case {
        QSize pixels;
        QImage::Format format;
    };
    const Case cases[] = {{{200, 100}, QImage::Format_ARGB32_Premultiplied},
                          {{1360, 780}, QImage::Format_ARGB32_Premultiplied},
                          {{1001, 733}, QImage::Format_RGB888},
                          {{2720, 1560}, QImage::Format_RGB32}};
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.pixels.width()) + " x " + std::to_string(item.pixels.height()));
        QImage plain(item.pixels, item.format);
        QImage picture = PictureMemory::image(item.pixels, item.format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), plain.size());
        EXPECT_EQ(picture.format(), plain.format());
        EXPECT_EQ(picture.bytesPerLine(), plain.bytesPerLine());
        drawPattern(plain);
        drawPattern(picture);
        EXPECT_EQ(picture, plain);

        const QRect area(17, 23, item.pixels.width() / 2 + 3, item.pixels.height() + 50);
        EXPECT_EQ(PictureMemory::copy(picture, area), plain.copy(area & plain.rect()));
    }
}

// The memory of a large picture that went serves the next picture of its size, and goes back to the system a while
// after.
TEST(PictureMemoryTests, AGonePictureLendsItsMemoryToTheNextOfItsSizeAndThenGivesItBack) {
    const QSize pixels(1360, 780);
    const uchar* first = nullptr;
    {
        QImage picture = PictureMemory::image(pixels);
        first = picture.constBits();
        ASSERT_TRUE(isMapped(first));
    }
    const uchar* second = nullptr;
    {
        QImage picture = PictureMemory::image(pixels);
        second = picture.constBits();
        EXPECT_EQ(second, first);
        // A picture of another size is laid elsewhere.
        QImage other = PictureMemory::image(pixels + QSize(8, 8));
        EXPECT_NE(other.constBits(), second);
    }
    EXPECT_TRUE(isMapped(second));
    EXPECT_TRUE(runEventLoopUntil([&] { return !isMapped(second); }));
}
