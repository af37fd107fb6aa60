#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/DrawnWords.h"
#include "Support/RightToLeftCases.h"
#include "Support/RootViewTest.h"
#include "Views/Style/StyledText.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/OverlayScrollBar.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <vector>

namespace {

namespace Id = AccessibilityIdentifiers;
using DrawnWords::firstWord;
using DrawnWords::readsFromTheRight;

// A small picture standing for the month image, so that the preview shows at once.
Task<RenderedShareImage> smallPicture(VisibleShareMonth) {
    co_await yieldToEventLoop();
    QImage image(560, 366, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    co_return RenderedShareImage{png, {560, 366}};
}

// The views in a locale that reads from the right, each way they draw text taking one text of the case: the text as
// the window shows it, against its first word drawn alone the same way. The case's activities are its name and that
// name's first word, and a name too long for one line and its first word, all recorded today.
class TextDirectionTest : public RootViewTest, public testing::WithParamInterface<RightToLeftCase> {
protected:
    void SetUp() override { now = noonOf(2026, 12, 15); }

    // With `otherName`, a fifth activity of that name, recorded today.
    void showCase(const std::string& otherName = {}) {
        const RightToLeftCase& sample = GetParam();
        auto config = configuration(sample.today, sample.calendarIdentifier, 1);
        config.localeIdentifier = sample.localeIdentifier;
        config.timeZoneIdentifier = sample.timeZoneIdentifier;
        config.reduceMotionOverride = true;
        seed(config, [&](LocalPersistence& store) {
            store.createActivityPreset(testID(1), sample.activityName, "#5B8DEF", 1, sample.today);
            store.createActivityPreset(testID(2), firstWord(qText(sample.activityName)).toStdString(), "#E0777D", 2,
                                       sample.today);
            store.createActivityPreset(testID(3), sample.longActivityName, "#6BB38A", 3, sample.today);
            store.createActivityPreset(testID(4), firstWord(qText(sample.longActivityName)).toStdString(), "#C9A227", 4,
                                       sample.today);
            if (!otherName.empty()) {
                store.createActivityPreset(testID(5), otherName, "#8E6FD8", 5, sample.today);
            }
            for (int number = 1; number <= (otherName.empty() ? 4 : 5); ++number) {
                store.setCompletionLevel(CompletionLevel::complete, testID(number), sample.today, std::nullopt);
            }
        });
        ApplicationRuntime::Dependencies dependencies;
        dependencies.shareImageRender = smallPicture;
        show(config, QSize(1360, 780), std::move(dependencies));
    }

    void openToday() {
        runtime().activateCalendarDate(GetParam().today);
        settle();
        ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorPanel).has_value(); }));
        settle(std::chrono::milliseconds(100));
    }

    // What the window shows where `widget` lies.
    QImage shown(const QWidget* widget) {
        EXPECT_NE(widget, nullptr);
        if (widget == nullptr) {
            return {};
        }
        return window().grab(QRect(widget->mapTo(&window(), QPoint(0, 0)), widget->size())).toImage();
    }

    template <typename Widget> Widget* findWidget(const std::function<bool(const Widget&)>& matches) {
        for (Widget* widget : window().findChildren<Widget*>()) {
            if (widget->isVisible() && matches(*widget)) {
                return widget;
            }
        }
        return nullptr;
    }

    // What `label` shows with `text` in place of its own, for a moment: a part of its text drawn alone by the same
    // label, in its font, colour and place.
    QImage shownWith(FontTextLabel* label, const QString& text) {
        const QString own = label->text();
        label->setText(text);
        QImage picture = shown(label);
        label->setText(own);
        return picture;
    }

    // The month image preview in the smallest window, where its legend scrolls; with `otherName`, a fifth activity.
    void openPreviewInTheSmallestWindow(const std::string& otherName = {}) {
        showCase(otherName);
        resizeWindow(QSize(920, 680));
        press(Id::shareImageAction);
        ASSERT_TRUE(waitFor([&] { return find(Id::sharePreviewArtwork).has_value(); }));
        settle(std::chrono::milliseconds(100));
    }

    QWidget* previewSummary() { return window().findChild<QWidget*>(qText(Id::sharePreviewSummary)); }

    // Where the letters of a wrapping label's lines lie, from left to right, as it draws alone on white.
    struct DrawnLine {
        int left = 0;
        int right = 0;
    };
    static std::vector<DrawnLine> drawnLines(FontTextLabel* label) {
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // A wrapping label's one line: its height when nothing wraps.
        const int lineHeight = std::max(1, label->heightForWidth(100000));
        std::vector<DrawnLine> lines;
        for (int top = 0; top + lineHeight <= image.height(); top += lineHeight) {
            DrawnLine line{image.width(), -1};
            for (int y = top; y < top + lineHeight; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) < 160) {
                        line.left = std::min(line.left, x);
                        line.right = std::max(line.right, x);
                    }
                }
            }
            if (line.right >= 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Qt's tooltip while one shows.
    static QLabel* shownToolTip() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible()) {
                return qobject_cast<QLabel*>(widget);
            }
        }
        return nullptr;
    }

    static QImage drawnStyledText(const std::string& text, double size, CalendarHomeTypography::Weight weight,
                                  const QColor& color) {
        const StyledText styled(text, size, weight);
        QImage image(static_cast<int>(styled.width()) + 16, static_cast<int>(styled.height()) + 8,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        styled.draw(painter, QRectF(image.rect()).adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, color);
        return image;
    }
};

// Styled text: the date inspector's date line (the day ICU names in the case's locale and calendar) reads from the
// right, its words in their order; so does any styled text of the case, its activity name among them.
TEST_P(TextDirectionTest, StyledTextReadsFromItsOwnFirstLetter) {
    showCase();
    openToday();
    const std::string dateLabel = runtime().dateInspector()->dateLabel;
    const auto* label =
        findWidget<StyledTextLabel>([&](const StyledTextLabel& found) { return found.text() == dateLabel; });
    const QColor dateColor("#77737D");
    EXPECT_TRUE(readsFromTheRight(shown(label), drawnStyledText(firstWord(qText(dateLabel)).toStdString(), 14,
                                                                CalendarHomeTypography::Weight::regular, dateColor)))
        << dateLabel;

    const std::string name = GetParam().activityName;
    EXPECT_TRUE(readsFromTheRight(
        drawnStyledText(name, 14, CalendarHomeTypography::Weight::regular, Qt::black),
        drawnStyledText(firstWord(qText(name)).toStdString(), 14, CalendarHomeTypography::Weight::regular, Qt::black)))
        << name;
}

// One line in a font, cut at its logical end when short of room: the activity names of the date inspector's rows.
TEST_P(TextDirectionTest, AnActivityNameOnOneLineReadsFromItsOwnFirstLetterAndIsCutAtItsEnd) {
    showCase();
    openToday();
    const auto nameOf = [&](const QString& name) {
        return findWidget<QWidget>([&](const QWidget& found) {
            return found.accessibleName() == name + QStringLiteral(", completion progress");
        });
    };
    const QString name = qText(GetParam().activityName);
    EXPECT_TRUE(readsFromTheRight(shown(nameOf(name)), shown(nameOf(firstWord(name))))) << name.toStdString();

    // Its first words show, and the ellipsis on their left.
    const QString longName = qText(GetParam().longActivityName);
    EXPECT_TRUE(readsFromTheRight(shown(nameOf(longName)), shown(nameOf(firstWord(longName)))))
        << longName.toStdString();
}

// Text wrapped onto lines: the activity names of the month image preview's legend.
TEST_P(TextDirectionTest, AnActivityNameWrappedOntoLinesReadsFromItsOwnFirstLetter) {
    showCase();
    press(Id::shareImageAction);
    ASSERT_TRUE(waitFor([&] { return find(Id::sharePreviewArtwork).has_value(); }));
    settle(std::chrono::milliseconds(100));
    const auto nameOf = [&](const QString& name) {
        return findWidget<FontTextLabel>([&](const FontTextLabel& found) { return found.text() == name; });
    };
    const QString name = qText(GetParam().activityName);
    EXPECT_TRUE(readsFromTheRight(shown(nameOf(name)), shown(nameOf(firstWord(name))))) << name.toStdString();
}

// A name inside a sentence is drawn as one unit in its own direction, as it is drawn alone, while the sentence reads
// as it is: the deletion question.
TEST_P(TextDirectionTest, ANameInTheDeletionQuestionReadsInItsOwnOrder) {
    showCase();
    runtime().select(PrimaryPage::activity);
    settle();
    runtime().requestActivityPresetDeletion(testID(1));
    ASSERT_TRUE(waitFor([&] { return find(Id::activityDeletionDialog).has_value(); }));
    settle(std::chrono::milliseconds(100));
    const QString question = qText("Delete \"" + std::string(GetParam().activityName) + "\"? " +
                                   ApplicationRuntime::activityDeletionMessage);
    auto* message =
        findWidget<FontTextLabel>([&](const FontTextLabel& found) { return found.accessibleName() == question; });
    ASSERT_NE(message, nullptr);
    const QString name = qText(GetParam().activityName);
    EXPECT_TRUE(DrawnWords::readsInItsOwnOrder(shown(message), shownWith(message, firstWord(name)),
                                               shownWith(message, DrawnWords::lastWord(name))))
        << name.toStdString();
}

// The tooltip of an activity's delete button draws the name in its own order; the tooltip, and the button's help,
// read as the label is.
TEST_P(TextDirectionTest, ANameInADeleteButtonsTooltipReadsInItsOwnOrderAndIsReadAsItIs) {
    showCase();
    runtime().select(PrimaryPage::activity);
    settle(std::chrono::milliseconds(100));
    const QString name = qText(GetParam().activityName);
    const QString label = QStringLiteral("Delete activity, ") + name;
    auto* button = findWidget<QWidget>([&](const QWidget& found) { return found.accessibleName() == label; });
    ASSERT_NE(button, nullptr);
    movePointerTo(QRectF(button->mapTo(&root(), QPoint(0, 0)), button->size()).center());
    QLabel* tip = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tip = shownToolTip()) != nullptr; }));
    settle();
    EXPECT_EQ(button->toolTip(), label);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(tip);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::ToolTip);
    EXPECT_EQ(read->text(QAccessible::Name), label);
    const QImage drawn = tip->grab().toImage();

    // A word of the name alone, in the same tooltip.
    const auto drawnAlone = [&](const QString& word) {
        QToolTip::showText(tip->mapToGlobal(QPoint(0, 0)), word, button);
        EXPECT_TRUE(waitFor([&] { return (tip = shownToolTip()) != nullptr && tip->text() == word; }));
        return tip != nullptr ? tip->grab().toImage() : QImage();
    };
    const QImage first = drawnAlone(firstWord(name));
    const QImage last = drawnAlone(DrawnWords::lastWord(name));
    QToolTip::hideText();
    EXPECT_TRUE(DrawnWords::readsInItsOwnOrder(drawn, first, last)) << label.toStdString();
}

// A date inside a sentence: the day an activity that starts later can first be recorded. The date reads from its own
// first word, which lies at the right end of the date on the line where the date starts (the line is narrow, and the
// date may go on on the next), not among the sentence's words.
TEST_P(TextDirectionTest, TheDateAnActivityIsAvailableFromReadsFromItsOwnFirstWord) {
    showCase();
    const CalendarDate today = GetParam().today;
    runtime().activateCalendarDate(CalendarDate::make(today.year, today.month, today.day - 1));
    settle();
    ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorPanel).has_value(); }));
    settle(std::chrono::milliseconds(100));
    const QString prefix = qText(VisibleDateInspectorRow::availableFromPrefix);
    const QString date = qText(runtime().localizedDateTitle(today));
    auto* line = findWidget<FontTextLabel>(
        [&](const FontTextLabel& found) { return found.accessibleName().startsWith(prefix) && found.height() > 0; });
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), prefix + date);
    // Drawn dark, for its letters to stand out: the row of an activity that cannot be recorded is faint.
    line->setColor(Qt::black);
    // The sentence's first line, where the date drawn alone takes its one line.
    const QRect oneLine = DrawnWords::inkOf(shownWith(line, date)).bounds.adjusted(0, -3, 0, 3);
    const QImage sentence = shown(line);
    const QImage firstLine = sentence.copy(0, oneLine.top(), sentence.width(), oneLine.height());
    EXPECT_TRUE(DrawnWords::readsFromTheRight(firstLine, shownWith(line, DrawnWords::firstWord(date))))
        << date.toStdString();
}

// The legend's scroll bar lies over the right edge of its column: no name is drawn under it, neither a wrapped
// right-to-left name, whose lines start there, nor any other, such as one with a word longer than the column, whose
// letters reach the column's end.
TEST_P(TextDirectionTest, TheMonthImageLegendDrawsNoNameUnderItsScrollBar) {
    openPreviewInTheSmallestWindow("Donaudampfschifffahrtsgesellschaft");
    QWidget* summary = previewSummary();
    ASSERT_NE(summary, nullptr);
    const OverlayScrollBar* bar = nullptr;
    for (const OverlayScrollBar* found : summary->findChildren<OverlayScrollBar*>()) {
        bar = found->isVisible() ? found : bar;
    }
    ASSERT_NE(bar, nullptr) << "the legend does not scroll";
    int names = 0;
    for (FontTextLabel* label : summary->findChildren<FontTextLabel*>()) {
        if (!label->isVisible()) {
            continue;
        }
        ++names;
        const int barLeft = label->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))).x();
        for (const DrawnLine& line : drawnLines(label)) {
            EXPECT_LT(line.right, barLeft) << label->text().toStdString();
        }
    }
    EXPECT_EQ(names, 5);
}

// A right-to-left name wrapped onto lines in the legend is aligned to its start, the right, its line ends ragged on
// the left; a name on one line keeps its place beside its colour.
TEST_P(TextDirectionTest, TheMonthImageLegendAlignsAWrappedNameToItsStart) {
    openPreviewInTheSmallestWindow();
    QWidget* summary = previewSummary();
    ASSERT_NE(summary, nullptr);
    const auto nameOf = [&](const QString& name) {
        FontTextLabel* label = nullptr;
        for (FontTextLabel* found : summary->findChildren<FontTextLabel*>()) {
            label = found->isVisible() && found->text() == name ? found : label;
        }
        return label;
    };
    FontTextLabel* wrapped = nameOf(qText(GetParam().longActivityName));
    ASSERT_NE(wrapped, nullptr);
    const std::vector<DrawnLine> lines = drawnLines(wrapped);
    ASSERT_GE(lines.size(), 3u);
    const auto [leftmostEnd, rightmostEnd] = std::minmax_element(
        lines.begin(), lines.end(), [](const DrawnLine& a, const DrawnLine& b) { return a.right < b.right; });
    EXPECT_LE(rightmostEnd->right - leftmostEnd->right, 3) << GetParam().longActivityName;
    EXPECT_GE(rightmostEnd->right, wrapped->width() - 4) << GetParam().longActivityName;

    FontTextLabel* single = nameOf(qText(GetParam().activityName));
    ASSERT_NE(single, nullptr);
    const std::vector<DrawnLine> line = drawnLines(single);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_LE(line.front().left, 2) << GetParam().activityName;
}

// The activity name field: a name opened for editing reads from the right and stays where the row showed it.
TEST_P(TextDirectionTest, AnActivityNameOpenedForEditingStaysWhereTheRowShowedIt) {
    showCase();
    runtime().select(PrimaryPage::activity);
    settle(std::chrono::milliseconds(100));
    const QString name = qText(GetParam().activityName);
    const auto* atRest =
        findWidget<AccessibleWidget>([&](const AccessibleWidget& found) { return found.accessibleName() == name; });
    ASSERT_NE(atRest, nullptr);
    const QRect restingPlace(atRest->mapTo(&window(), QPoint(0, 0)), atRest->size());
    const QRect restingLetters = DrawnWords::inkOf(shown(atRest)).bounds.translated(restingPlace.topLeft());

    runtime().beginActivityPresetEditing(testID(1));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    settle(std::chrono::milliseconds(200));
    const auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_EQ(field->text(), name);
    const QRect fieldPlace(field->mapTo(&window(), QPoint(0, 0)), field->size());
    // The caret beside the letters may show or not: it blinks.
    const QRect editedLetters = DrawnWords::inkOf(shown(field)).bounds.translated(fieldPlace.topLeft());
    EXPECT_NEAR(editedLetters.left(), restingLetters.left(), 6) << name.toStdString();
    EXPECT_NEAR(editedLetters.right(), restingLetters.right(), 6) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RightToLeft, TextDirectionTest, testing::ValuesIn(rightToLeftCases),
                         [](const testing::TestParamInfo<RightToLeftCase>& tested) {
                             return std::string(tested.param.language);
                         });

} // namespace
