#include "Views/Style/ApplicationCircleButtonStyle.h"
#include "Views/Style/ApplicationGlassSurface.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/ModalCloseButtonStyle.h"
#include "Views/Style/StatisticsPickerButtonStyle.h"
#include "Views/Style/StatisticsProgressTrack.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {

ButtonState state(bool pressed, bool hovered, bool focused, bool enabled = true) {
    return ButtonState{pressed, hovered, focused, enabled, hovered ? 1.0 : 0.0};
}

QColor hex(const char* text, double opacity = 1) {
    return CalendarHomeStyle::color(text, opacity);
}

TEST(StyleKitTests, NamedColours) {
    EXPECT_EQ(CalendarHomeStyle::today(), hex("#D64550"));
    EXPECT_EQ(CalendarHomeStyle::today(), CalendarHomeStyle::holiday());
    EXPECT_EQ(CalendarHomeStyle::accent(), hex("#71689D"));
    EXPECT_EQ(CalendarHomeStyle::mutedSurface(), hex("#EFEEEC", 0.75));
}

TEST(StyleKitTests, CalendarHomeButtonsSelectionWinsOverPressingAndPressingOverHovering) {
    const CalendarHomeButtonStyle selected(true);
    const CalendarHomeButtonStyle plain(false);
    EXPECT_EQ(selected.backgroundColor(state(true, true, false)), QColor(Qt::white));
    EXPECT_EQ(plain.backgroundColor(state(true, true, false)), hex("#EDEAFB", 1.0));
    EXPECT_EQ(plain.backgroundColor(state(false, true, false)), hex("#EDEAFB", 0.7));
    EXPECT_EQ(plain.backgroundColor(state(false, false, true)).alpha(), 0);
    EXPECT_EQ(selected.opacity(state(true, true, true, false)), 0.35);
    EXPECT_EQ(plain.opacity(state(false, false, false)), 1);
}

TEST(StyleKitTests, ADisabledCircleButtonIsDrawnAtFourTenthsOpacity) {
    for (const bool enabled : {true, false}) {
        StyledButton button(std::make_shared<ApplicationCircleButtonStyle>(hex("#EFEDEF"), hex("#E5E2E7")));
        button.resize(40, 40);
        button.setEnabled(enabled);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The circle's middle, over nothing.
        EXPECT_NEAR(image.pixelColor(20, 20).alphaF(), enabled ? 1.0 : 0.4, 0.01) << enabled;
    }
}

TEST(StyleKitTests, ModalCloseButtonsTurnActiveWhenHoveredFocusedOrPressed) {
    using Variant = ModalCloseButtonStyle::Variant;
    struct Case {
        Variant variant;
        ButtonState state;
        const char* glyph;
        double fill;
    };
    for (const Case& item : {Case{Variant::share, state(false, false, false), "#655E88", 0.8},
                             Case{Variant::settings, state(false, false, false), "#88848D", 0.6},
                             Case{Variant::share, state(false, true, false), "#4F4C55", 1.0},
                             Case{Variant::settings, state(true, false, false), "#4F4C55", 1.0},
                             Case{Variant::share, state(false, false, true), "#4F4C55", 1.0}}) {
        const ModalCloseButtonStyle style(item.variant);
        EXPECT_EQ(style.glyphColor(item.state), hex(item.glyph)) << item.glyph;
        EXPECT_NEAR(style.circleFill(item.state).alphaF(), item.fill, 0.005) << item.glyph;
    }
    // Halfway through the hover animation, halfway between the looks.
    ButtonState easing = state(false, true, false);
    easing.hover = 0.5;
    EXPECT_NEAR(ModalCloseButtonStyle(Variant::share).circleFill(easing).alphaF(), 0.9, 0.005);
}

TEST(StyleKitTests, PickerCellsByTheFirstStateThatApplies) {
    const StatisticsPickerButtonStyle selected(true, 10);
    const StatisticsPickerButtonStyle plain(false, 10);
    EXPECT_EQ(selected.fill(state(false, true, false)), CalendarHomeStyle::accent());
    EXPECT_EQ(plain.fill(state(true, true, true, false)).alpha(), 0);
    EXPECT_EQ(plain.opacity(state(true, true, true, false)), 0.35);
    EXPECT_EQ(plain.fill(state(true, true, true)), hex("#EDEAFB", 1.0));
    EXPECT_EQ(plain.fill(state(false, true, true)), hex("#EDEAFB", 0.7));
    EXPECT_EQ(plain.fill(state(false, false, true)), hex("#EDEAFB", 0.4));
    EXPECT_EQ(plain.fill(state(false, false, false)).alpha(), 0);
}

TEST(StyleKitTests, ProgressTracksLimitTheirFraction) {
    EXPECT_EQ((StatisticsProgressTrack{1.5, Qt::red, Qt::gray}.barWidth(200)), 200);
    EXPECT_EQ((StatisticsProgressTrack{-0.2, Qt::red, Qt::gray}.barWidth(200)), 0);
    EXPECT_EQ((StatisticsProgressTrack{0.25, Qt::red, Qt::gray}.barWidth(200)), 50);
}

TEST(StyleKitTests, UnderReduceTransparencyTheGlassIsItsTintOpaque) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPainterPath shape;
    shape.addRect(0, 0, 20, 20);
    ApplicationGlassSurface{hex("#3366CC"), 0.3, true}.paint(painter, shape, true);
    painter.end();
    EXPECT_EQ(image.pixelColor(10, 10), hex("#3366CC"));
}

TEST(StyleKitTests, SymbolsAreDrawnByNameAndUnknownNamesDrawNothing) {
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    for (const QString& name : SymbolPainter::names()) {
        QImage image = blank.copy();
        QPainter painter(&image);
        EXPECT_TRUE(SymbolPainter::draw(painter, name.toStdString(), QRectF(0, 0, 20, 20), Qt::black, 17));
        painter.end();
        EXPECT_NE(image, blank) << name.toStdString();
    }
    QImage image = blank.copy();
    QPainter painter(&image);
    EXPECT_FALSE(SymbolPainter::draw(painter, "sparkles.unknown", QRectF(0, 0, 20, 20), Qt::black, 17));
    painter.end();
    EXPECT_EQ(image, blank);
    EXPECT_TRUE(SymbolPainter::knows("xmark"));
}

} // namespace

namespace {

// Styled text is shaped once and then only placed: it measures and draws as the painter's own text drawing of the
// same runs does, Latin, Chinese, mixed and tracked.
TEST(StyleKitTests, StyledTextDrawsAndMeasuresAsThePainterDrawsItsRuns) {
    struct Case {
        const char* text;
        double tracking;
    };
    for (const Case& sample :
         {Case{"Tuesday, September 9", 0}, Case{"跑步 Run 12", 0}, Case{"M T W", 0.6}, Case{"十月初三", -0.3}}) {
        const StyledText text(sample.text, 15, CalendarHomeTypography::Weight::semibold, sample.tracking);
        double width = 0;
        for (const auto& run : text.runs()) {
            width += QFontMetricsF(run.font).horizontalAdvance(run.text);
        }
        EXPECT_NEAR(text.width(), width, 0.01) << sample.text;

        const auto draw = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            paint(painter);
            return image;
        };
        const QRectF box(4, 0, 300, 40);
        const QImage drawn =
            draw([&](QPainter& painter) { text.draw(painter, box, Qt::AlignLeft | Qt::AlignVCenter, Qt::black); });
        const QImage expected = draw([&](QPainter& painter) {
            double x = box.left();
            const double baseline = box.center().y() + (text.ascent() - text.descent()) / 2;
            painter.setPen(Qt::black);
            for (const auto& run : text.runs()) {
                painter.setFont(run.font);
                painter.drawText(QPointF(x, baseline), run.text);
                x += QFontMetricsF(run.font).horizontalAdvance(run.text);
            }
        });
        EXPECT_EQ(drawn, expected) << sample.text;
        EXPECT_NE(drawn, draw([](QPainter&) {})) << sample.text;
    }
}

} // namespace
