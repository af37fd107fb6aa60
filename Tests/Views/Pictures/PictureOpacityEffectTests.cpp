#include "Views/Pictures/PictureOpacityEffect.h"

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

// A page fading is shown as its picture: at full opacity exactly as itself (children, their backgrounds and what lies
// beyond the page's own paint), at none as if it were not there, and as itself again when the fade ends. A page as
// large as a window's, faded twice, its card moved between: the second picture shows nothing of the first.
TEST(PictureOpacityEffectTests, AFadingPageShowsItsOwnPictureAtItsOpacity) {
    QWidget host;
    host.resize(1100, 700);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(QColor("#E8E4F4")));
    auto* page = new QWidget(&host);
    page->setGeometry(30, 20, 1000, 600);
    // Painted over what lies behind it, as the program's pages are.
    page->setAttribute(Qt::WA_NoSystemBackground);
    auto* card = new QWidget(page);
    card->setAutoFillBackground(true);
    card->setPalette(QPalette(QColor("#7A6BC4")));
    auto* label = new QLabel(QStringLiteral("Fading"), card);
    label->setGeometry(20, 20, 120, 40);
    const auto shot = [&] {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        host.render(&image);
        return image;
    };
    for (const QRect place : {QRect(10, 10, 180, 90), QRect(400, 300, 180, 90)}) {
        SCOPED_TRACE(place.x());
        card->setGeometry(place);
        const QImage asItself = shot();
        page->hide();
        const QImage without = shot();
        page->show();
        ASSERT_NE(asItself, without);

        PictureOpacityEffect::apply(page, 1.0);
        EXPECT_EQ(shot(), asItself);
        PictureOpacityEffect::apply(page, 0.0);
        EXPECT_EQ(shot(), without);
        PictureOpacityEffect::apply(page, 0.5);
        const QImage half = shot();
        const QPoint inCard = place.center() + page->pos();
        const QColor mixed = half.pixelColor(inCard);
        const QColor from = without.pixelColor(inCard);
        const QColor to = asItself.pixelColor(inCard);
        EXPECT_NEAR(mixed.red(), (from.red() + to.red()) / 2, 2);
        EXPECT_NEAR(mixed.blue(), (from.blue() + to.blue()) / 2, 2);
        PictureOpacityEffect::apply(page, std::nullopt);
        EXPECT_EQ(page->graphicsEffect(), nullptr);
        EXPECT_EQ(shot(), asItself);
    }
}
