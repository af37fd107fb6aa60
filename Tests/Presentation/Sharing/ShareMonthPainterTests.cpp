/*
 * Paints sample months and checks where each text, fill, line and icon lands, and in which colour.
 * Most tests change a month from the samples, pass it to paint(), and then query the returned
 * Painted: the recorder gives boxes, sizes and colours in points, and the image gives real pixels
 * at two per point. Expected rectangles come from cell(), column and slot, or from the painter's
 * own cardTop, gridTop and footerTop. The last suite instead decodes a saved PNG and compares
 * cut-out pieces of it.
 */
#include "Presentation/Sharing/ShareMonthImageRenderer.h"
#include "Presentation/Sharing/ShareMonthPainter.h"
#include "Presentation/Sharing/ShareMonthSamples.h"
#include "Support/DrawnWords.h"
#include "Support/RightToLeftCases.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace ShareMonthSamples;
using DrawnText = ShareMonthPainter::DrawnText;
using DrawnShape = ShareMonthPainter::DrawnShape;

// One painting together with the month it came from. References returned by text() point into this
// recorder, so they are valid as long as the Painted object lives and is not assigned again.
struct Painted {
    VisibleShareMonth month;
    QImage image;
    ShareMonthPainter::Recorder recorder;

    // Looks up by the full text that was asked for, not by what was drawn, so a name cut with an
    // ellipsis is still found by its whole string. The first match wins. A missing text throws,
    // which ends the test at once, and one test relies on this to show that a name is absent.
    const DrawnText& text(const QString& content) const {
        for (const auto& text : recorder.texts) {
            if (text.text == content) {
                return text;
            }
        }
        throw std::runtime_error("No text " + content.toStdString());
    }
    // A text belongs to the area if the top left corner of its box lies in it, even when the box
    // reaches further.
    std::vector<DrawnText> textsIn(const QRectF& area) const {
        std::vector<DrawnText> found;
        for (const auto& text : recorder.texts) {
            if (area.contains(text.box.topLeft())) {
                found.push_back(text);
            }
        }
        return found;
    }
    // The whole shape must lie in the area, so the card behind the grid is left out when a single
    // cell is asked for. Shared edges count as inside, so a tint exactly as large as the cell is
    // found.
    std::vector<DrawnShape> fillsIn(const QRectF& area) const {
        std::vector<DrawnShape> found;
        for (const auto& shape : recorder.shapes) {
            if (shape.kind == "fill" && area.contains(shape.rect)) {
                found.push_back(shape);
            }
        }
        return found;
    }
    // The colour at a point of the canvas, in points.
    QColor colorAt(double x, double y) const {
        // Two pixels make one point, and the cast drops the fraction: x = 10.3 reads pixel column
        // 20.
        return image.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2));
    }
};

Painted paint(const VisibleShareMonth& month) {
    Painted painted;
    painted.month = month;
    painted.image = ShareMonthImageRenderer::paint(month, &painted.recorder);
    return painted;
}

// A seventh of the 1284 points that remain of the 1304 point card after 10 points on each side,
// about 183.43.
const double column = 1284.0 / 7;
// Width of one bar: the column less 18 points on either side and the 8 point gap, halved, about
// 69.71.
const double slot = (column - 36 - 8) / 2;

// The rectangle of a day in the grid, counted row by row from 0. Index 9 is column 2 of row 1, so
// its left edge is 58 + 2 * column and its top is one day height below gridTop. The height depends
// on the month's lines, so pass the month in the state in which it was painted.
QRectF cell(const VisibleShareMonth& month, std::size_t index) {
    const double height = ShareMonthImageLayout::dayHeight(month);
    return {58 + static_cast<double>(index % 7) * column,
            ShareMonthPainter::gridTop(month) + static_cast<double>(index / 7) * height, column, height};
}

// Without the hash, "191B38" loses its 1 and reads as 091B38. Seven digits keep the low six, so
// "1191B38" gives 191B38. An empty rest, a space among the digits or a number too long to read all
// give black.
TEST(ShareMonthPainterTests, ColourTextsDropTheirFirstCharacterAndReadTheRestAsHex) {
    struct Case {
        std::string text;
        QColor color;
    };
    for (const auto& [text, color] : std::vector<Case>{
             {"#191B38", QColor(0x19, 0x1B, 0x38)},
             {"191B38", QColor(0x09, 0x1B, 0x38)},
             {"", QColor(0, 0, 0)},
             {"#19 B38", QColor(0, 0, 0)},
             {"#", QColor(0, 0, 0)},
             {"#FFFFFFFFFFFFFFFFFF", QColor(0, 0, 0)},
             {"#1191B38", QColor(0x19, 0x1B, 0x38)},
         }) {
        EXPECT_EQ(ShareMonthPainter::color(text, 1), color) << text;
    }
    // The tolerance allows for the rounding of the stored alpha.
    EXPECT_NEAR(ShareMonthPainter::color("#FFFFFF", 0.16).alphaF(), 0.16, 0.005);
}

TEST(ShareMonthPainterTests, TheIdentityLinePushesTheCardDown) {
    auto month = emptySeptember();
    auto painted = paint(month);
    EXPECT_EQ(ShareMonthPainter::cardTop(month), 170);
    EXPECT_EQ(painted.recorder.shapes[0].kind, "line"); // the slogan's rule comes before the card
    // The card is found by its corner radius of 20, so the test does not depend on how many shapes
    // are drawn before it.
    const auto cardFill = std::find_if(painted.recorder.shapes.begin(), painted.recorder.shapes.end(),
                                       [](const auto& shape) { return shape.cornerRadius == 20; });
    ASSERT_NE(cardFill, painted.recorder.shapes.end());
    // Six rows of 88 points, plus 54 above the grid and 10 below it.
    EXPECT_EQ(cardFill->rect, QRectF(48, 170, 1304, 6 * 88 + 64));

    // The line takes 34 points: the card top moves from 170 to 204, and the grid stays 54 below it
    // at 258. The rows end at 786 and the card at 796, which leaves 24 points before the footer at
    // 820.
    month.identityLine = "30 days recorded · 坚持不懈";
    painted = paint(month);
    EXPECT_EQ(ShareMonthPainter::cardTop(month), 204);
    EXPECT_EQ(ShareMonthPainter::gridTop(month), 258);
    EXPECT_EQ(ShareMonthPainter::footerTop(month), 258 + 6 * 88 + 34);
    const auto& identity = painted.text(QString::fromUtf8("30 days recorded · 坚持不懈"));
    EXPECT_EQ(identity.box, QRectF(54, 170, 1304, 34));
    EXPECT_EQ(identity.color, ShareMonthPainter::color("#7D83AD"));
    EXPECT_EQ(painted.text("Sun").box, QRectF(58, 204, column, 44));
}

TEST(ShareMonthPainterTests, ChineseTextComesFromTheCascadeFaceAtFullSize) {
    auto month = emptySeptember();
    month.identityLine = "坚持不懈";
    const auto painted = paint(month);
    // Noto Sans SC sets each ideograph one em wide; Manrope has none of them.
    EXPECT_NEAR(painted.text(QString::fromUtf8("坚持不懈")).width, 4 * 18, 0.1);
}

// Covers the three outcomes of fitting a text: it fits at full size, it fits after shrinking, or
// it reaches three quarters of its size and is cut. The title has 780 points and starts at 62, so
// its smallest size is 46.5.
TEST(ShareMonthPainterTests, ALongTitleShrinksToThreeQuartersAndThenEndsInAnEllipsis) {
    auto month = emptySeptember();
    month.monthTitle = "September 2026 and a title far too long to fit";
    const auto painted = paint(month);
    const auto& title = painted.text(QString::fromStdString(month.monthTitle));
    EXPECT_DOUBLE_EQ(title.drawnSize, 62 * 0.75);
    EXPECT_TRUE(title.isTruncated);
    EXPECT_TRUE(title.drawnText.endsWith(QChar(0x2026)));
    EXPECT_LE(title.width, 780);

    month.watermark.displayName = "Quillory Daily Calendar Company";
    // Taken by value, because the Painted it comes from is a temporary that is gone after this
    // statement. This name needs a size between 16.5 and 22, so it shrinks without losing letters.
    const auto shrunk = paint(month).text("Quillory Daily Calendar Company");
    EXPECT_GT(shrunk.drawnSize, 22 * 0.75);
    EXPECT_LT(shrunk.drawnSize, 22);
    EXPECT_FALSE(shrunk.isTruncated);
    // A shrunk text may fill its 285 points exactly, hence the small allowance for floating point.
    EXPECT_LE(shrunk.width, 285 + 0.01);

    month.monthTitle = "Sep 2026";
    const auto shortTitle = paint(month).text("Sep 2026");
    EXPECT_EQ(shortTitle.drawnSize, 62);
    EXPECT_FALSE(shortTitle.isTruncated);
    EXPECT_EQ(shortTitle.x, 48);
}

TEST(ShareMonthPainterTests, TheSloganIsRightAlignedWithItsRuleEnding18PointsBeforeIt) {
    const auto painted = paint(emptySeptember());
    const auto& slogan = painted.text("Every day, a little growth.");
    // The right end is computed from the measured width, so it stays at 1353 whatever the font
    // makes of the text. The rule hangs on the left end of the slogan and is 58 points long, from
    // 76 to 18 points before it.
    EXPECT_NEAR(slogan.x + slogan.width, 1400 - 47, 0.001);
    const auto& rule = painted.recorder.shapes[0];
    EXPECT_EQ(rule.kind, "line");
    EXPECT_NEAR(rule.rect.right(), slogan.x - 18, 0.001);
    EXPECT_NEAR(rule.rect.left(), slogan.x - 76, 0.001);
    EXPECT_EQ(rule.rect.top(), 81);
}

TEST(ShareMonthPainterTests, WeekendHeadersAreRedOnlyForTheEnglishNames) {
    auto month = emptySeptember();
    auto painted = paint(month);
    EXPECT_EQ(painted.text("Sun").color, ShareMonthPainter::color("#AA6969"));
    EXPECT_EQ(painted.text("Sat").color, ShareMonthPainter::color("#AA6969"));
    EXPECT_EQ(painted.text("Wed").color, ShareMonthPainter::color("#7D83AD"));

    // Both label lists change together, so this covers a fully Chinese week and does not tell
    // which list decides the colour.
    month.weekdayLabels = {"日", "一", "二", "三", "四", "五", "六"};
    month.weekdayAccessibilityLabels = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    painted = paint(month);
    EXPECT_EQ(painted.text(QString::fromUtf8("日")).color, ShareMonthPainter::color("#7D83AD"));
    // The label is centred in the first column, whose middle is 58 + column / 2, about 149.71.
    EXPECT_NEAR(painted.text(QString::fromUtf8("日")).x + painted.text(QString::fromUtf8("日")).width / 2,
                58 + column / 2, 0.001);
}

// The day label is replaced by a lunar name, yet "1" is drawn, so the number comes from the date.
// Sample days also carry a lunar annotation, and the count of one text shows that it is not
// painted.
TEST(ShareMonthPainterTests, DayNumbersComeFromTheDateAndAdjacentDaysAreMuted) {
    auto month = emptySeptember();
    month.days[indexOfSeptember(1)].dayLabel = "初一";
    const auto painted = paint(month);
    const auto numbers = painted.textsIn(cell(month, indexOfSeptember(1)));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].text, "1");
    EXPECT_EQ(numbers[0].box, QRectF(cell(month, indexOfSeptember(1)).topLeft() + QPointF(22, 12), QSizeF(36, 28)));
    EXPECT_EQ(numbers[0].color, ShareMonthPainter::color("#191B38"));

    const auto outside = painted.textsIn(cell(month, 0));
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].text, "30");
    EXPECT_EQ(outside[0].color, ShareMonthPainter::color("#B7BCD0"));
    // The tint marks days outside the month. It covers the cell exactly, while a day of September
    // without lines has no fill at all.
    const auto tint = painted.fillsIn(cell(month, 0));
    ASSERT_FALSE(tint.empty());
    EXPECT_EQ(tint[0].rect, cell(month, 0));
    EXPECT_EQ(tint[0].color, ShareMonthPainter::color("#EEF0F4", 0.65));
    EXPECT_TRUE(painted.fillsIn(cell(month, indexOfSeptember(1))).empty());
}

// Six lines fit as three rows of two. With seven, five bars remain and the sixth place shows how
// many are left: 7 - 5 = 2. The busiest day sets the height of every row, here 94 instead of 88.
TEST(ShareMonthPainterTests, BarsFillRowsOfTwoAndTheOverflowLabelTakesTheSixthSlot) {
    auto month = emptySeptember();
    const auto red = std::vector<Activity>{{Uuid::random(), "Red", "#FF0000", false}};
    addLines(month, indexOfSeptember(2), 6, red);
    addLines(month, indexOfSeptember(3), 7, red);
    addLines(month, indexOfSeptember(4), 1, red, 0);
    const auto painted = paint(month);
    EXPECT_EQ(ShareMonthImageLayout::dayHeight(month), 94);

    const QRectF six = cell(month, indexOfSeptember(2));
    const auto sixBars = painted.fillsIn(six);
    ASSERT_EQ(sixBars.size(), 12u); // a track and a full bar for each line
    // Fills come in pairs, so 10 and 11 are the track and bar of the sixth line. It sits in the
    // second column of the third row, two steps of 14 points below the first row at 44.
    EXPECT_EQ(sixBars[10].rect, QRectF(six.x() + 18 + slot + 8, six.y() + 44 + 28, slot, 8));
    EXPECT_EQ(sixBars[10].color, ShareMonthPainter::color("#FF0000", 0.16));
    EXPECT_EQ(sixBars[11].color, ShareMonthPainter::color("#FF0000", 1));
    EXPECT_TRUE(painted.textsIn(six).size() == 1);
    // The middle of a full bar is the activity's colour.
    EXPECT_EQ(painted.colorAt(six.x() + 18 + slot / 2, six.y() + 48).name(), "#ff0000");

    const QRectF seven = cell(month, indexOfSeptember(3));
    EXPECT_EQ(painted.fillsIn(seven).size(), 10u);
    const auto labels = painted.textsIn(seven);
    // The day number is recorded first and the overflow label after it.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].text, "+2");
    // The label is 14 points high against 8 for a bar, so it starts 3 points higher and shares the
    // bar's vertical middle.
    EXPECT_EQ(labels[1].box, QRectF(seven.x() + 18 + slot + 8, seven.y() + 44 + 28 - 3, slot, 14));
    EXPECT_EQ(labels[1].pair, ShareMonthPainter::FontPair::strong);
    EXPECT_EQ(labels[1].size, 11);
    EXPECT_NEAR(labels[1].x + labels[1].width / 2, labels[1].box.center().x(), 0.001);

    const auto empty = painted.fillsIn(cell(month, indexOfSeptember(4)));
    ASSERT_EQ(empty.size(), 1u); // a zero-length line shows only its track
    EXPECT_EQ(empty[0].rect.width(), slot);
}

// A partial line paints half its slot in the activity's colour over the full-length track.
TEST(ShareMonthPainterTests, APartialBarCoversHalfItsSlot) {
    auto month = emptySeptember();
    addLines(month, indexOfSeptember(8), 1, {{Uuid::random(), "Red", "#FF0000", false}}, 0.5);
    const auto painted = paint(month);
    const QRectF day = cell(month, indexOfSeptember(8));
    const auto bars = painted.fillsIn(day);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].rect, QRectF(day.x() + 18, day.y() + 44, slot, 8));
    EXPECT_EQ(bars[1].rect, QRectF(day.x() + 18, day.y() + 44, slot / 2, 8));
    EXPECT_EQ(bars[1].color, ShareMonthPainter::color("#FF0000", 1));
    // Red up to the middle of the slot, the pale track after it.
    EXPECT_EQ(painted.colorAt(day.x() + 18 + slot * 0.25, day.y() + 48).name(), "#ff0000");
    EXPECT_NE(painted.colorAt(day.x() + 18 + slot * 0.75, day.y() + 48).name(), "#ff0000");
}

// The footer of a month whose legend lists the given entries.
Painted paintLegend(std::vector<VisibleShareLegendEntry> legend, VisibleShareWatermark watermark = {"Quillory", {}}) {
    // The month has no lines, so the footer stays at the height that footerTop gives for an empty
    // September.
    auto month = emptySeptember();
    month.legend = std::move(legend);
    month.watermark = std::move(watermark);
    return paint(month);
}

VisibleShareLegendEntry entry(std::string name, bool isEnded = false) {
    return {Uuid::random(), std::move(name), "#6C5CE7", isEnded};
}

// Three columns of two rows hold six names. A seventh entry does not squeeze in: five names stay,
// and the ellipsis takes the place of the sixth, with the same box.
TEST(ShareMonthPainterTests, TheLegendShowsSixEntriesOrFiveAndAnEllipsis) {
    const double top = ShareMonthPainter::footerTop(emptySeptember());
    const double legendColumn = ShareMonthPainter::legendColumnWidth(1400);

    auto painted = paintLegend({});
    auto dividers = 0;
    for (const auto& shape : painted.recorder.shapes) {
        // A divider is recognised by its start 2 points below the footer's top, which sets it
        // apart from the slogan's rule.
        dividers += shape.kind == "line" && shape.rect.top() == top + 2 ? 1 : 0;
    }
    EXPECT_EQ(dividers, 3);
    EXPECT_EQ(painted.textsIn(QRectF(402, top, 3 * legendColumn, 128)).size(), 0u);

    std::vector<VisibleShareLegendEntry> six;
    for (int index = 0; index < 6; ++index) {
        six.push_back(entry("Activity " + std::to_string(index)));
    }
    painted = paintLegend(six);
    const auto& last = painted.text("Activity 5");
    EXPECT_EQ(last.box, QRectF(402 + 2 * legendColumn + 20 + 25, top + 28 + 2, legendColumn - 65, 26));

    auto seven = six;
    seven.push_back(entry("Activity 6"));
    painted = paintLegend(seven);
    EXPECT_THROW(painted.text("Activity 5"), std::runtime_error);
    const auto& more = painted.text(QString(QChar(0x2026)));
    EXPECT_EQ(more.box, QRectF(402 + 2 * legendColumn + 45, top + 30, legendColumn - 65, 26));
    EXPECT_EQ(more.size, 18);
}

// Legend names keep size 16 and are cut straight away, unlike the watermark name, which first
// shrinks from 22 to 16.5. An ended entry gives up 46 points of its box for the word "Ended".
TEST(ShareMonthPainterTests, LongNamesAreCutWithAnEllipsisAndEndedFollowsTheDrawnName) {
    const double legendColumn = ShareMonthPainter::legendColumnWidth(1400);
    const auto painted = paintLegend(
        {entry("An activity with a very long name indeed"), entry("Piano", true), entry("晨跑 Morning run")},
        {"Quillory, the patient calendar of small efforts", {}});
    const auto& longName = painted.text("An activity with a very long name indeed");
    EXPECT_EQ(longName.drawnSize, 16);
    EXPECT_TRUE(longName.isTruncated);
    EXPECT_TRUE(longName.drawnText.endsWith(QChar(0x2026)));
    EXPECT_LE(longName.width, legendColumn - 65);

    const auto& piano = painted.text("Piano");
    EXPECT_EQ(piano.box.width(), legendColumn - 65 - 46);
    const auto& ended = painted.text("Ended");
    // Measured from the drawn width of the name and not from its box, so the word stays 6 points
    // behind a short name.
    EXPECT_NEAR(ended.box.x(), piano.box.x() + piano.width + 6, 0.001);
    EXPECT_EQ(ended.size, 12);
    EXPECT_EQ(ended.color, ShareMonthPainter::color("#7D83AD"));

    EXPECT_FALSE(painted.text(QString::fromUtf8("晨跑 Morning run")).isTruncated);

    const auto& name = painted.text("Quillory, the patient calendar of small efforts");
    EXPECT_DOUBLE_EQ(name.drawnSize, 16.5);
    EXPECT_TRUE(name.isTruncated);
    EXPECT_LE(name.width, 285);
}

TEST(ShareMonthPainterTests, TheIconIsDrawnOnlyFromDecodableDataAndTheTextsStayPut) {
    const double top = ShareMonthPainter::footerTop(emptySeptember());
    auto icons = [](const Painted& painted) {
        return std::count_if(painted.recorder.shapes.begin(), painted.recorder.shapes.end(),
                             [](const auto& shape) { return shape.kind == "icon"; });
    };
    const auto withIcon = paintLegend({}, {"Quillory", iconPNG()});
    EXPECT_EQ(icons(withIcon), 1);
    EXPECT_EQ(withIcon.recorder.shapes.back().rect, QRectF(1400 - 274, top + 3, 58, 58));
    // The icon's own colour inside it, and its shadow darkening the canvas just below it.
    EXPECT_EQ(withIcon.colorAt(1400 - 274 + 10, top + 32).name(), "#71689d");
    const auto withoutIcon = paintLegend({}, {"Quillory", std::nullopt});
    // One point below the icon's bottom edge, where the shadow still darkens the canvas; 12 points
    // further down both pictures agree again.
    const double belowIcon = top + 3 + 58 + 1;
    EXPECT_LT(withIcon.colorAt(1400 - 274 + 29, belowIcon).lightness(),
              withoutIcon.colorAt(1400 - 274 + 29, belowIcon).lightness());
    EXPECT_EQ(withIcon.colorAt(1400 - 274 + 29, belowIcon + 12), withoutIcon.colorAt(1400 - 274 + 29, belowIcon + 12));

    // Missing data and data that is no image behave alike. The texts stay at 1198, so the room for
    // the icon is not given up.
    for (const auto& data : {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray("not an image"))}) {
        const auto painted = paintLegend({}, {"Quillory", data});
        EXPECT_EQ(icons(painted), 0);
        EXPECT_EQ(painted.text("Made with Quillory").box, QRectF(1400 - 202, top + 5, 154, 27));
        EXPECT_EQ(painted.text("See your effort grow.").box, QRectF(1400 - 202, top + 34, 154, 24));
    }
}

// The saved picture lays each legend name out in its own direction, as it would any text: a name of the case, and one
// too long for its place, cut at its logical end, read from the right, their first word at the right end.
class ShareMonthTextDirectionTest : public testing::TestWithParam<RightToLeftCase> {};

TEST_P(ShareMonthTextDirectionTest, LegendNamesInTheSavedPictureReadFromTheirOwnFirstLetter) {
    using DrawnWords::firstWord;
    const QString name = QString::fromUtf8(GetParam().activityName);
    const QString longName = QString::fromUtf8(GetParam().longActivityName);
    // Each name is listed with its first word alone, as a pattern to look for in the full name.
    // Four entries stay below the limit of six, so none gives way to the ellipsis.
    const auto painted = paintLegend({entry(name.toStdString()), entry(firstWord(name).toStdString()),
                                      entry(longName.toStdString()), entry(firstWord(longName).toStdString())});
    const QImage saved = QImage::fromData(ShareMonthImageRenderer::render(painted.month).pngData, "PNG");
    ASSERT_FALSE(saved.isNull());
    // Cuts a name out of the decoded picture. The box comes from the recorded painting of the same
    // month, is widened a little for strokes that overhang it, and is doubled to reach pixels.
    const auto shown = [&](const QString& text) {
        const QRectF box = painted.text(text).box.adjusted(-2, -4, 2, 4);
        return saved.copy(QRectF(box.topLeft() * 2, box.size() * 2).toAlignedRect());
    };
    EXPECT_TRUE(DrawnWords::readsFromTheRight(shown(name), shown(firstWord(name)))) << name.toStdString();

    const auto& cut = painted.text(longName);
    EXPECT_TRUE(cut.isTruncated);
    // The string is in reading order, so the ellipsis is its last character even though it appears
    // at the left in the picture.
    EXPECT_TRUE(cut.drawnText.startsWith(firstWord(longName)) && cut.drawnText.endsWith(QChar(0x2026)))
        << cut.drawnText.toStdString();
    EXPECT_TRUE(DrawnWords::readsFromTheRight(shown(longName), shown(firstWord(longName)))) << longName.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RightToLeft, ShareMonthTextDirectionTest, testing::ValuesIn(rightToLeftCases),
                         [](const testing::TestParamInfo<RightToLeftCase>& tested) {
                             // The language becomes part of the test's name, so it has to be
                             // unique and made of letters, digits and underscores.
                             return std::string(tested.param.language);
                         });

} // namespace
