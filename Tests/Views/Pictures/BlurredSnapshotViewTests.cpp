#include "Views/Pictures/BlurredSnapshotView.h"
#include "Views/Pictures/GaussianBlur.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A page of coloured tiles with a line of text, any tile of which can be recoloured.
class TilePage : public QWidget {
public:
    TilePage() {
        resize(420, 300);
        for (int index = 0; index < 12; ++index) {
            m_colours.push_back(QColor::fromHsv(index * 30, 180, 220));
        }
    }
    void recolour(int index, const QColor& colour) {
        m_colours[static_cast<std::size_t>(index)] = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int index = 0; index < 12; ++index) {
            const QRectF tile(12 + (index % 4) * 100, 12 + (index / 4) * 90, 90, 80);
            painter.setBrush(m_colours[static_cast<std::size_t>(index)]);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(tile, 12, 12);
            painter.setPen(Qt::black);
            painter.drawText(tile, Qt::AlignCenter, QString::number(index + 1));
        }
    }

private:
    std::vector<QColor> m_colours;
};

QImage pictureOf(BlurredSnapshotView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// No blur (a page held as a picture), and radii that blur at full, half and quarter resolution.
class BlurredSnapshotViewTests : public testing::TestWithParam<double> {};

TEST_P(BlurredSnapshotViewTests, APictureBroughtUpToDateInPartsIsThePictureTakenWhole) {
    TilePage page;
    BlurredSnapshotView view(nullptr, nullptr);
    view.resize(page.size());
    view.setSource(&page, GetParam());
    view.show();
    const QImage before = pictureOf(view);

    // A tile at the edge and one in the middle change, one after the other; nothing changes in between.
    for (const int tile : {0, 6}) {
        page.recolour(tile, Qt::darkBlue);
        view.invalidate();
        const QImage updated = pictureOf(view);
        view.invalidate();
        EXPECT_EQ(pictureOf(view), updated);

        BlurredSnapshotView fresh(nullptr, nullptr);
        fresh.resize(page.size());
        fresh.setSource(&page, GetParam());
        fresh.show();
        EXPECT_EQ(updated, pictureOf(fresh)) << "after tile " << tile;
    }
    EXPECT_NE(pictureOf(view), before);
}

INSTANTIATE_TEST_SUITE_P(Radii, BlurredSnapshotViewTests, testing::Values(0.0, 2.0, 6.0, 24.0));

// A layer's blur comes and goes over a page held as a picture: each radius shows what a view made for it shows.
TEST(BlurredSnapshotViewRadiusTests, EachRadiusInTurnShowsItsOwnPicture) {
    TilePage page;
    BlurredSnapshotView view(nullptr, nullptr);
    view.resize(page.size());
    view.show();
    for (const double radius : {0.0, 6.0, 0.0, 2.0, 24.0, 0.0}) {
        view.setSource(&page, radius);
        BlurredSnapshotView fresh(nullptr, nullptr);
        fresh.resize(page.size());
        fresh.setSource(&page, radius);
        fresh.show();
        EXPECT_EQ(pictureOf(view), pictureOf(fresh)) << "radius " << radius;
    }
}

TEST(GaussianBlurTests, AnEvenAreaKeepsItsValueAwayFromTheEdges) {
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8}) {
        for (const double sigma : {0.7, 2.0, 5.5, 12.0}) {
            for (const int value : {1, 128, 255}) {
                QImage image(160, 120, format);
                image.fill(format == QImage::Format_Alpha8 ? QColor(0, 0, 0, value) : QColor(value, value, value));
                const QImage original = image.copy();
                GaussianBlur::apply(image, sigma);
                const int reach = GaussianBlur::reach(sigma);
                const QRect inner = image.rect().adjusted(reach, reach, -reach, -reach);
                EXPECT_EQ(image.copy(inner), original.copy(inner)) << "sigma " << sigma << ", value " << value;
                if (value == 255) {
                    EXPECT_LT(image.pixelColor(0, 0).alpha(), 255) << "the edge fades out";
                }
            }
        }
    }
}

} // namespace
