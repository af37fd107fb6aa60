#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/AttributeRuns.h"
#include "Support/HangWatchdog.h"
#include "Support/RootViewTest.h"
#include "Views/Readers/AccessibleFieldText.h"
#include "Views/Records/ActivityColorChooser.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Records/ActivityPresetManagementView.h"
#include "Views/Records/ActivityPresetRow.h"
#include "Views/Records/ActivityReorderAutoscroll.h"
#include "Views/Records/ActivityReorderInteractionView.h"
#include "Views/Records/ActivityReorderSession.h"
#include "Views/Root/PrimaryShell.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace {

namespace Id = AccessibilityIdentifiers;

// Counts the events of one type that reach the objects it filters.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : m_type(type), m_count(count) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
    int& m_count;
};

class ActivityViewsTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    ApplicationConfiguration september() const { return configuration(gregorianDay(2026, 9, 14)); }

    void showActivities(int count) {
        const auto config = september();
        seed(config, [count](LocalPersistence& store) {
            for (int number = 1; number <= count; ++number) {
                addActivity(store, number, gregorianDay(2026, 9, 1));
            }
        });
        show(config);
        runtime().select(PrimaryPage::activity);
        settle();
    }

    std::optional<AccessibilityElement> byLabel(const QString& label) {
        return AccessibilityWalk::findFirst(AccessibilityElement::application(), [&](const AccessibilityElement& e) {
            return e.labels().value(0) == label;
        });
    }

    static std::string rowIdentifier(int number) {
        return std::string(Id::activityRowPrefix) + testID(number).uuidString();
    }

    static std::string nameFieldIdentifier(const Uuid& id) {
        return std::string(Id::activityEditNamePrefix) + id.uuidString();
    }

    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& preset : runtime().activityPresets()) {
            result.push_back(preset.name);
        }
        return result;
    }

    void typeName(const Uuid& rowID, const QString& name) {
        const AccessibilityElement field = element(nameFieldIdentifier(rowID));
        EXPECT_EQ(field.setAttribute(AccessibilityAttribute::value, name), AccessibilityResult::success);
        settle();
    }

    void confirmName(const Uuid& rowID) {
        EXPECT_EQ(element(nameFieldIdentifier(rowID)).performAction(AccessibilityAction::confirm),
                  AccessibilityResult::success);
        settle();
    }
};

TEST_F(ActivityViewsTest, ARefusedNameShowsItsToastForThreeSecondsOfTheRuntimesClockFromTheLatestFailure) {
    waitsOnTestClock = true;
    showActivities(1);
    EXPECT_TRUE(find(Id::activityScroll));
    ASSERT_TRUE(byLabel(QStringLiteral("Add activity")));
    EXPECT_EQ(byLabel(QStringLiteral("Add activity"))->performAction(AccessibilityAction::press),
              AccessibilityResult::success);
    settle();
    const auto session = runtime().activityPresetEditSession();
    ASSERT_TRUE(session && session->isNew());
    confirmName(session->id);
    ASSERT_EQ(runtime().activityValidationToastMessage(), std::optional<std::string>("Enter an activity name"));
    EXPECT_EQ(label(element(Id::activityValidationToast)), QStringLiteral("Enter an activity name"));
    EXPECT_TRUE(runtime().activityPresetEditSession());

    now = now.addingSeconds(2);
    settle();
    confirmName(session->id);
    now = now.addingSeconds(1.5);
    settle(std::chrono::milliseconds(60));
    EXPECT_TRUE(find(Id::activityValidationToast)) << "the first failure's wait must not hide the second's toast";
    now = now.addingSeconds(1.6);
    EXPECT_TRUE(waitFor([&] { return !runtime().activityValidationToastMessage().has_value(); }));
    EXPECT_TRUE(waitFor([&] { return !find(Id::activityValidationToast).has_value(); }));
    // Only the toast expires; the editor keeps its message, and its field says it to a screen reader as its
    // description, which is no help text.
    EXPECT_EQ(runtime().activityValidationFeedback(), std::optional<std::string>("Enter an activity name"));
    const auto readerDescription = [&] {
        return element(nameFieldIdentifier(session->id)).interface()->text(QAccessible::Description);
    };
    EXPECT_EQ(readerDescription(), QStringLiteral("Enter an activity name"));
    EXPECT_EQ(help(element(nameFieldIdentifier(session->id))), QString());
    typeName(session->id, QStringLiteral("Stretch"));
    runtime().clearActivityValidationFeedback();
    settle();
    EXPECT_NE(readerDescription(), QStringLiteral("Enter an activity name"));
}

// The toast's time runs while the page is on screen: leaving the page stops it, and the page shown again gives the
// toast its 3 seconds from then.
TEST_F(ActivityViewsTest, TheToastsTimeStopsWhileThePageIsAwayAndStartsAgainWhenItComesBack) {
    waitsOnTestClock = true;
    showActivities(1);
    const ActivityHomeView* page = root().primaryShell()->activityPage();
    runtime().select(PrimaryPage::calendar);
    ASSERT_TRUE(waitFor([&] { return !page->isVisible(); }));
    runtime().setActivityValidationToastMessage("Enter an activity name");
    runtime().select(PrimaryPage::activity);
    ASSERT_TRUE(waitFor([&] { return page->isVisible(); }));

    now = now.addingSeconds(2);
    settle(std::chrono::milliseconds(60));
    runtime().select(PrimaryPage::calendar);
    ASSERT_TRUE(waitFor([&] { return !page->isVisible(); }));
    now = now.addingSeconds(4);
    settle(std::chrono::milliseconds(60));
    EXPECT_TRUE(runtime().activityValidationToastMessage()) << "the toast expired while its page was away";

    runtime().select(PrimaryPage::activity);
    ASSERT_TRUE(waitFor([&] { return page->isVisible(); }));
    now = now.addingSeconds(2);
    settle(std::chrono::milliseconds(60));
    EXPECT_TRUE(find(Id::activityValidationToast));
    now = now.addingSeconds(1.1);
    EXPECT_TRUE(waitFor([&] { return !runtime().activityValidationToastMessage().has_value(); }));
}

TEST_F(ActivityViewsTest, RenamingAndRecolouringInlineWithOneWellOnlyWhileARowIsEdited) {
    showActivities(3);
    EXPECT_EQ(ActivityColorWell::liveCount(), 0);
    EXPECT_EQ(element(rowIdentifier(2)).performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    ASSERT_TRUE(runtime().activityPresetEditSession());
    EXPECT_EQ(ActivityColorWell::liveCount(), 1);
    EXPECT_EQ(label(element(rowIdentifier(2))), QStringLiteral("Editing activity, Activity 2"));
    EXPECT_FALSE(isEnabled(element(rowIdentifier(1))));
    const auto* page = root().primaryShell()->activityPage();
    EXPECT_FALSE(page->list()->commitRegions().empty());

    // Bad input reaches the runtime as it stands.
    const QString longName(10000, QChar(u'n'));
    typeName(testID(2), longName);
    EXPECT_EQ(runtime().activityPresetEditSession()->name, longName.toStdString());
    typeName(testID(2), QStringLiteral("\u05E8\u05D9\u05E6\u05D4"));
    const auto swatch = byLabel(QStringLiteral("Choose activity color, Rose, Activity 2"));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(help(*swatch), QStringLiteral("Choose Rose for Activity 2"));
    const auto custom = byLabel(QStringLiteral("Open system color panel, Activity 2"));
    ASSERT_TRUE(custom);
    EXPECT_EQ(help(*custom), QStringLiteral("Choose a custom color for Activity 2"));
    const auto handle = byLabel(QStringLiteral("Drag to reorder Activity 2"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(help(*handle), QStringLiteral("Drag to reorder Activity 2"));
    EXPECT_EQ(swatch->performAction(AccessibilityAction::press), AccessibilityResult::success);
    // Leaving the field ends nothing.
    root().setFocus();
    settle();
    ASSERT_TRUE(runtime().activityPresetEditSession());
    confirmName(testID(2));
    EXPECT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(names()[1], "\u05E8\u05D9\u05E6\u05D4");
    EXPECT_EQ(runtime().activityPresets()[1].colorHex, "#C884A8");
    EXPECT_EQ(ActivityColorWell::liveCount(), 0);
    EXPECT_EQ(label(element(rowIdentifier(2))), QStringLiteral("Edit activity, \u05E8\u05D9\u05E6\u05D4"));
}

// A reader's client counts characters: a caret it puts after an emoji stands after the emoji, and a letter typed there
// and saved keeps the emoji whole. Half an emoji, however it would come (an input method's commit), never enters the
// name, and so never reaches the store as "?".
TEST_F(ActivityViewsTest, ANameWithEmojiIsSavedAsTheFieldShowsIt) {
    showActivities(1);
    runtime().beginActivityPresetEditing(testID(1));
    settle();
    typeName(testID(1), QStringLiteral("\U0001F44Dx"));
    auto* field = qobject_cast<QLineEdit*>(element(nameFieldIdentifier(testID(1))).interface()->object());
    ASSERT_NE(field, nullptr);
    QAccessible::queryAccessibleInterface(field)->textInterface()->setCursorPosition(1);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(field, &typed);
    QInputMethodEvent composed;
    composed.setCommitString(QString(QChar(0xDC4D)));
    QApplication::sendEvent(field, &composed);
    EXPECT_EQ(field->text(), QStringLiteral("\U0001F44Dax"));
    confirmName(testID(1));
    ASSERT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(names()[0], "\U0001F44Dax");
}

TEST_F(ActivityViewsTest, AnInvalidColourTextIsRefusedAtSubmitAndAPanelLeftOpenFeedsNoLaterEditor) {
    showActivities(2);
    runtime().beginActivityPresetEditing(testID(1));
    settle();
    ActivityColorWell* well = ActivityColorWell::activeWell();
    EXPECT_EQ(well, nullptr);
    auto* page = root().primaryShell()->activityPage();
    auto* row = page->list()->row(testID(1));
    ASSERT_NE(row, nullptr);
    row->chooser()->well()->activate();
    ASSERT_EQ(ActivityColorWell::activeWell(), row->chooser()->well());
    ActivityColorWell::panel().setCurrentColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(runtime().activityPresetEditSession()->colorHex, "#0A141E");

    runtime().updateActivityPresetEditColor("#12345");
    confirmName(testID(1));
    EXPECT_EQ(label(element(Id::activityValidationToast)), QStringLiteral("Choose a valid color"));
    EXPECT_TRUE(runtime().activityPresetEditSession());
    runtime().updateActivityPresetEditColor("#123456");
    confirmName(testID(1));
    settle();
    ASSERT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(ActivityColorWell::activeWell(), nullptr);
    // The panel goes with the edit it chose for.
    EXPECT_FALSE(ActivityColorWell::panel().isVisible());
    ActivityColorWell::panel().show();

    runtime().beginActivityPresetEditing(testID(2));
    settle();
    ActivityColorWell::panel().setCurrentColor(QColor(200, 0, 0));
    EXPECT_EQ(runtime().activityPresetEditSession()->colorHex, "#100002");
    ActivityColorWell::panel().hide();
}

TEST_F(ActivityViewsTest, DeletingARowAsksFirstWithFocusOnCancelAndKeepsItsRecordsAsHistory) {
    showActivities(2);
    const auto remove = byLabel(QStringLiteral("Delete activity, Activity 1"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    ASSERT_TRUE(find(Id::activityDeletionDialog));
    EXPECT_TRUE(byLabel(QStringLiteral("Delete activity?")));
    EXPECT_TRUE(byLabel(QStringLiteral("Delete \"Activity 1\"? Existing records will be preserved as read-only "
                                       "history. No records will be deleted.")));
    EXPECT_TRUE(waitFor([&] {
        return element(Id::activityDeletionCancel).attribute(AccessibilityAttribute::focused).as<double>() != nullptr &&
               *element(Id::activityDeletionCancel).attribute(AccessibilityAttribute::focused).as<double>() != 0;
    }));
    // Escape closes the confirmation only.
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(find(Id::activityDeletionDialog));
    EXPECT_EQ(names().size(), 2u);
    const auto other = byLabel(QStringLiteral("Delete activity, Activity 2"));
    ASSERT_TRUE(other);
    remove->performAction(AccessibilityAction::press);
    settle();
    // The page beneath takes no press while the confirmation is open: it still asks about Activity 1.
    other->performAction(AccessibilityAction::press);
    settle();
    ASSERT_TRUE(runtime().activityPresetDeletionConfirmation());
    EXPECT_EQ(runtime().activityPresetDeletionConfirmation()->activitySeriesID, testID(1));
    // Confirm pressed again before its dialog is gone: one deletion.
    const AccessibilityElement confirm = element(Id::activityDeletionConfirm);
    EXPECT_EQ(confirm.performAction(AccessibilityAction::press), AccessibilityResult::success);
    confirm.performAction(AccessibilityAction::press);
    settle();
    EXPECT_EQ(names(), std::vector<std::string>{"Activity 2"});
    EXPECT_EQ(runtime().endedActivitySeries().size(), 1u);
    EXPECT_FALSE(find(Id::activityDeletionDialog));
}

TEST_F(ActivityViewsTest, AConfirmationForANameOfThousandsOfCharactersKeepsItsButtonsInTheSmallestWindow) {
    showActivities(1);
    resizeWindow(QSize(920, 680));
    std::string name;
    while (name.size() < 10000) {
        name += "a very long activity name ";
    }
    const Uuid id = runtime().createActivityPreset(name, "#8A5A44");
    runtime().requestActivityPresetDeletion(id);
    settle();
    const QRectF window(0, 0, 920, 680);
    EXPECT_TRUE(window.contains(frame(Id::activityDeletionDialog)));
    EXPECT_TRUE(window.contains(frame(Id::activityDeletionConfirm)));
    // Cut short on screen only: assistive technologies read the whole message.
    const std::string stored = runtime().activityPresetDeletionConfirmation()->activityName;
    ASSERT_GE(stored.size(), 9999u);
    EXPECT_TRUE(byLabel(QString::fromStdString("Delete \"" + stored +
                                               "\"? Existing records will be preserved as read-only history. No "
                                               "records will be deleted.")));
}

TEST_F(ActivityViewsTest, AClickOnARowOpensItsEditorAndEditingEndsAnyDrag) {
    showActivities(3);
    auto* list = root().primaryShell()->activityPage()->list();
    list->reorderSession().setSourceID(testID(1));
    list->reorderSession().hover(testID(2));
    settle();
    EXPECT_FALSE(find(rowIdentifier(1)));
    EXPECT_TRUE(byLabel(QStringLiteral("Dragging, Activity 1")));
    runtime().beginActivityPresetEditing(testID(3));
    settle();
    EXPECT_FALSE(list->reorderSession().sourceID());
    EXPECT_FALSE(list->reorderSession().targetID());
    EXPECT_TRUE(find(rowIdentifier(1)));
    press(Id::activityEditOutsideTopBar);
    EXPECT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::activity);
}

TEST_F(ActivityViewsTest, AClickOnARowsTrailingFiftyPointsReachesItsDeleteButtonAndAnyOtherOpensTheEditor) {
    showActivities(2);
    const QRectF row = frame(rowIdentifier(1));
    const auto deleteButton = byLabel(QStringLiteral("Delete activity, Activity 1"));
    ASSERT_TRUE(deleteButton);
    const QRectF button = frame(*deleteButton);
    ASSERT_GT(button.center().x(), row.right() - 50);

    // Pointer clicks, found by the window as a person's are.
    clickAt(button.center());
    EXPECT_TRUE(runtime().activityPresetDeletionConfirmation());
    EXPECT_FALSE(runtime().activityPresetEditSession());
    runtime().cancelActivityPresetDeletion();
    settle();

    clickAt(QPointF(row.right() - 56, row.center().y()));
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());
    ASSERT_TRUE(runtime().activityPresetEditSession());
    EXPECT_EQ(runtime().activityPresetEditSession()->activitySeriesID, testID(1));
}

TEST_F(ActivityViewsTest, TheCustomColourControlReadsSelectedExactlyWhenTheColourIsNoPaletteColour) {
    showActivities(1);
    runtime().beginActivityPresetEditing(testID(1));
    settle();
    const auto valueOf = [this](const char* label) {
        const auto control = byLabel(QString::fromUtf8(label));
        EXPECT_TRUE(control) << label;
        const AccessibilityRead read =
            control ? control->attribute(AccessibilityAttribute::value) : AccessibilityRead();
        return read.as<QString>() != nullptr ? *read.as<QString>() : QString();
    };
    const struct {
        const char* colorHex;
        bool custom;
        bool lavender;
    } cases[] = {
        {"#123456", true, false},
        {"#9B8ED0", false, true},
        {"#E4B96B", false, false},
        {"#9B8ED1", true, false},
    };
    for (const auto& item : cases) {
        runtime().updateActivityPresetEditColor(item.colorHex);
        settle();
        EXPECT_EQ(valueOf("Open system color panel, Activity 1"),
                  item.custom ? QStringLiteral("Selected") : QStringLiteral("Not selected"))
            << item.colorHex;
        EXPECT_EQ(valueOf("Choose activity color, Lavender, Activity 1"),
                  item.lavender ? QStringLiteral("Selected") : QStringLiteral("Not selected"))
            << item.colorHex;
    }
}

TEST_F(ActivityViewsTest, TheNameFieldAndTheColourPanelsTextAreEachOneAttributeRunToLinuxReaders) {
    // Orca 43 speaks a text's line by the ranges it builds from the attribute runs: each text reads whole only where
    // its one run reaches the end ("Activity " for "Activity 1" else).
    const auto runsOf = [](QObject* field) {
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(field)->textInterface();
        EXPECT_NE(text, nullptr);
        return text != nullptr ? attributeRunsAsReadersWalk(*text) : std::vector<AttributeRun>{};
    };
    const auto wholeRun = [](const QString& text) {
        return std::vector<AttributeRun>{{0, static_cast<int>(text.size()), QString()}};
    };
    showActivities(1);
    // As the field opens with the name in it and takes the focus, then as a person types.
    EXPECT_EQ(element(rowIdentifier(1)).performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    for (const QString& name : {QStringLiteral("Activity 1"), QStringLiteral("Swim"),
                                QStringLiteral("\u05E8\u05D9\u05E6\u05EA \u05D1\u05D5\u05E7\u05E8 5K")}) {
        if (name != QStringLiteral("Activity 1")) {
            typeName(testID(1), name);
        }
        QObject* field = element(nameFieldIdentifier(testID(1))).interface()->object();
        EXPECT_EQ(runsOf(field), wholeRun(name)) << name.toStdString();
    }

    // The colour panel's own text field (its colour as HTML) and spin boxes (hue to blue): each answers through the
    // views' own text interface, its whole text one run, the word at its end told.
    root().primaryShell()->activityPage()->list()->row(testID(1))->chooser()->well()->activate();
    QColorDialog& panel = ActivityColorWell::panel();
    ASSERT_TRUE(panel.isVisible());
    int fields = 0;
    for (QWidget* field : panel.findChildren<QWidget*>()) {
        // A spin box's own line edit is no element: its spin box answers for it.
        const bool isField = (qobject_cast<QLineEdit*>(field) != nullptr &&
                              field->objectName() != QStringLiteral("qt_spinbox_lineedit")) ||
                             qobject_cast<QAbstractSpinBox*>(field) != nullptr;
        if (!isField || !field->isVisible()) {
            continue;
        }
        ++fields;
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
        const std::string name = element->text(QAccessible::Name).toStdString();
        const HangWatchdog watchdog("the colour panel's " + name);
        EXPECT_NE(dynamic_cast<AccessibleFieldText*>(element), nullptr) << name;
        QAccessibleTextInterface* text = element->textInterface();
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(runsOf(field), wholeRun(text->text(0, text->characterCount()))) << name;
        int start = -1;
        int end = -1;
        text->textAtOffset(-1, QAccessible::WordBoundary, &start, &end);
        EXPECT_EQ(end, text->characterCount()) << name;
    }
    EXPECT_EQ(fields, 7);
    panel.hide();
}

// Names and a locale in scripts whose letters the interface's faces cannot order and join (Devanagari, Kannada,
// Khmer, and Devanagari and Kannada in one name) show in faces that can, on every page that shows them and in the
// month image: Qt says nothing on standard error (a warning fails the test), as it would for each face it tried when
// asked to shape such text in a face without the tables for it.
TEST_F(ActivityViewsTest, NamesAndALocaleInScriptsTheInterfaceFacesCannotShapeShowEverywhereWithoutAWarning) {
    auto config = september();
    config.localeIdentifier = "hi_IN";
    const std::vector<std::string> names{"\u0926\u094C\u0921\u093C", "\u0C93\u0C9F", "\u179A\u178F\u17CB",
                                         "\u0926\u094C\u0921\u093C \u0C93\u0C9F"};
    seed(config, [&](LocalPersistence& store) {
        for (std::size_t index = 0; index < names.size(); ++index) {
            const int number = static_cast<int>(index) + 1;
            store.createActivityPreset(testID(number), names[index],
                                       std::string(ActivityPresetPalette::colors[index].hex), number,
                                       gregorianDay(2026, 9, 1));
            record(store, number, gregorianDay(2026, 9, 14));
        }
    });
    show(config);
    // Painting each page as it comes, as the window does when it shows.
    const auto paint = [&] {
        settle();
        EXPECT_FALSE(window().grab().isNull());
    };
    paint();
    runtime().activateCalendarDate(gregorianDay(2026, 9, 14));
    ASSERT_TRUE(runtime().dateInspector());
    paint();
    runtime().closeDateInspector();

    runtime().select(PrimaryPage::activity);
    paint();
    // A name in two scripts typed into a new row, letter by letter, and one the runtime gives an edited row.
    runtime().beginActivityPresetCreation();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    for (const QChar letter : QString::fromStdString(names[3])) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
        paint();
    }
    EXPECT_EQ(runtime().activityPresetEditSession()->name, names[3]);
    runtime().deleteActivityPresetEditSession();
    runtime().beginActivityPresetEditing(testID(1));
    paint();
    runtime().updateActivityPresetEditName("\u17A0\u17C2\u179B\u1791\u17B9\u1780");
    paint();
    runtime().finishActivityPresetEditFromOutside();
    ASSERT_FALSE(runtime().activityPresetEditSession()) << runtime().activityValidationFeedback().value_or("");
    for (const VisibleActivityPreset& preset : runtime().activityPresets()) {
        EXPECT_FALSE(ActivityReorderInteractionView::dragPreview(preset, 1).isNull());
    }
    paint();

    runtime().showStatistics();
    paint();
    runtime().showStatisticsPicker();
    ASSERT_TRUE(runtime().isStatisticsPickerPresented());
    paint();
    runtime().dismissStatisticsPicker();
    runtime().dismissStatistics();

    // The month image, its weekdays, days and legend drawn with them.
    auto preview = runtime().showShareImagePreview();
    ASSERT_TRUE(waitFor([&] { return runtime().shareImagePNGData().has_value(); }));
    paint();
}

// ---- The reordering rules, with the drag information a row would see ------------------------------------------

class ActivityReorderTest : public ActivityViewsTest {
protected:
    // Drags activity `from` onto the row of `onto` and answers the order after it.
    std::vector<std::string> drop(int from, int onto) {
        ActivityReorderSession session;
        session.setSourceID(testID(from));
        ActivityReorderSession::DragInfo drag{&session, true, testID(from).uuidString()};
        session.performDrop(runtime(), drag, testID(onto));
        EXPECT_FALSE(session.sourceID());
        EXPECT_FALSE(session.targetID());
        return names();
    }
};

TEST_F(ActivityReorderTest, TheDraggedActivityTakesTheTargetRowsIndexFromBeforeTheMove) {
    showActivities(4);
    using Names = std::vector<std::string>;
    EXPECT_EQ(drop(1, 3), (Names{"Activity 2", "Activity 3", "Activity 1", "Activity 4"}));
    EXPECT_EQ(drop(4, 3), (Names{"Activity 2", "Activity 4", "Activity 3", "Activity 1"}));
    EXPECT_EQ(drop(2, 4), (Names{"Activity 4", "Activity 2", "Activity 3", "Activity 1"}));
    // Onto its own row: nothing moves, yet the drop is taken.
    ActivityReorderSession session;
    session.setSourceID(testID(3));
    EXPECT_TRUE(session.performDrop(runtime(), {&session, true, testID(3).uuidString()}, testID(3)));
    EXPECT_EQ(names()[2], "Activity 3");
}

TEST_F(ActivityReorderTest, ForeignOrMismatchedDragsAndDragsDuringAnEditAreRefused) {
    showActivities(2);
    ActivityReorderSession session;
    ActivityReorderSession other;
    session.setSourceID(testID(1));
    const std::string payload = testID(1).uuidString();
    EXPECT_TRUE(session.accepts(runtime(), {&session, true, payload}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {&other, true, payload}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {nullptr, true, payload}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {&session, false, payload}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {&session, true, testID(2).uuidString()}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {&session, true, std::nullopt}, testID(2)));
    EXPECT_FALSE(session.accepts(runtime(), {&session, true, payload}, testID(9)));
    runtime().beginActivityPresetEditing(testID(2));
    EXPECT_FALSE(session.accepts(runtime(), {&session, true, payload}, testID(2)));

    // Hovering: never the dragged row itself; leaving clears only that row.
    session.hover(testID(1));
    EXPECT_FALSE(session.targetID());
    session.hover(testID(2));
    EXPECT_EQ(session.targetID(), testID(2));
    session.leave(testID(1));
    EXPECT_EQ(session.targetID(), testID(2));
    session.leave(testID(2));
    EXPECT_FALSE(session.targetID());
    EXPECT_FALSE(ActivityReorderSession::startsDrag({0, 0}, {3.9, 0}));
    EXPECT_TRUE(ActivityReorderSession::startsDrag({0, 0}, {2.4, 3.2}));
}

// ---- A drag as the platform delivers it: its events sent to the window, which routes them to the rows ----------

class ActivityDragTest : public ActivityViewsTest {
protected:
    ActivityPresetManagementView& list() { return *root().primaryShell()->activityPage()->list(); }
    QScrollBar& bar() { return *list().scrollArea()->verticalScrollBar(); }

    // The activities page over a store of its own holding `count` activities.
    void showList(int count, const std::string& storeName, QSize size = QSize(1360, 780)) {
        auto config = september();
        config.storeURL = folder() / (storeName + ".store");
        seed(config, [count](LocalPersistence& store) {
            for (int number = 1; number <= count; ++number) {
                addActivity(store, number, gregorianDay(2026, 9, 1));
            }
        });
        show(config, size);
        runtime().select(PrimaryPage::activity);
        settle();
    }

    // What pressing activity `number` and travelling past the threshold leaves before the platform takes over.
    void startDragging(int number) {
        list().reorderSession().setSourceID(testID(number));
        m_data.reset(ActivityReorderInteractionView::dragData(testID(number), list().reorderSession()));
        settle();
    }

    // A point of the window over the middle of activity `number`'s row.
    QPoint centreOf(int number) {
        const ActivityPresetRow* row = list().row(testID(number));
        return row->mapTo(&window(), row->rect().center());
    }

    // A point of the window over a row, inside the viewport's band from `top` to `bottom` (viewport coordinates).
    // The list scrolls in its top and bottom 24 points.
    std::optional<QPoint> rowPointBetween(int top, int bottom) {
        QWidget* viewport = list().scrollArea()->viewport();
        for (int y = top; y < bottom; ++y) {
            const QPoint point = viewport->mapTo(&window(), QPoint(viewport->width() / 2, y));
            if (qobject_cast<ActivityReorderInteractionView*>(window().childAt(point)) != nullptr) {
                return point;
            }
        }
        return std::nullopt;
    }

    bool enter(QPoint at) {
        QDragEnterEvent event(at, Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        return deliver(event);
    }
    bool moveTo(QPoint at) {
        QDragMoveEvent event(at, Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        return deliver(event);
    }
    bool drop(QPoint at) {
        QDropEvent event(at, Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        return deliver(event);
    }
    void leave() {
        QDragLeaveEvent event;
        deliver(event);
    }

    std::unique_ptr<QMimeData> m_data;

private:
    bool deliver(QEvent& event) {
        QCoreApplication::sendEvent(window().windowHandle(), &event);
        settle();
        return event.isAccepted();
    }
};

TEST_F(ActivityDragTest, ADragMovedAcrossRowsAndDroppedTakesTheTargetsPlaceOrNoneOnItsOwnRow) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        int dragged;
        std::vector<int> over; // the rows the pointer crosses, the last one the drop's
        Names order;
    };
    const Case cases[] = {
        {"above", 2, {2, 3, 1}, {"Activity 2", "Activity 1", "Activity 3", "Activity 4"}},
        {"below", 1, {1, 2, 3, 4}, {"Activity 2", "Activity 3", "Activity 4", "Activity 1"}},
        {"own row", 3, {3, 4, 3}, {"Activity 1", "Activity 2", "Activity 3", "Activity 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showList(4, c.name);
        startDragging(c.dragged);
        EXPECT_TRUE(enter(centreOf(c.over.front())));
        for (const int number : c.over) {
            EXPECT_TRUE(moveTo(centreOf(number)));
            // The row under the pointer is the target, never the dragged one's own.
            EXPECT_EQ(list().reorderSession().targetID(),
                      number == c.dragged ? std::nullopt : std::optional(testID(number)));
        }
        EXPECT_TRUE(drop(centreOf(c.over.back())));
        EXPECT_EQ(names(), c.order);
        EXPECT_FALSE(list().reorderSession().targetID());
    }
}

TEST_F(ActivityDragTest, LeavingTheListDropsTheTargetAndADragFromElsewhereIsRefused) {
    showList(3, "list");
    startDragging(1);
    EXPECT_TRUE(enter(centreOf(2)));
    EXPECT_TRUE(moveTo(centreOf(3)));
    EXPECT_EQ(list().reorderSession().targetID(), testID(3));
    leave();
    EXPECT_FALSE(list().reorderSession().targetID());

    // The same identifier, but not carried by a drag of this list.
    ActivityReorderSession elsewhere;
    m_data.reset(ActivityReorderInteractionView::dragData(testID(1), elsewhere));
    EXPECT_FALSE(enter(centreOf(2)));
    EXPECT_FALSE(moveTo(centreOf(3)));
    EXPECT_FALSE(list().reorderSession().targetID());
    leave();
    EXPECT_EQ(names(), (std::vector<std::string>{"Activity 1", "Activity 2", "Activity 3"}));
}

// A drag held in a margin keeps scrolling with no further event, to the list's end; out of the margins it stops.
TEST_F(ActivityDragTest, ADragHeldInAMarginScrollsTheListToItsEndAndDropsOnTheRowItBroughtIntoView) {
    showList(20, "long", QSize(920, 680));
    const int height = list().scrollArea()->viewport()->height();
    ASSERT_GT(bar().maximum(), 0);
    ASSERT_EQ(bar().value(), 0);
    startDragging(2);
    EXPECT_TRUE(enter(centreOf(3)));

    // One move into the bottom margin, and the list scrolls on to its end.
    const auto bottomBand = [&] { return rowPointBetween(height - 20, height); };
    const auto topBand = [&] { return rowPointBetween(0, 20); };
    ASSERT_TRUE(bottomBand());
    EXPECT_TRUE(moveTo(*bottomBand()));
    EXPECT_TRUE(waitFor([&] { return bar().value() == bar().maximum(); }));
    QWidget* viewport = list().scrollArea()->viewport();
    const ActivityPresetRow* last = list().row(testID(20));
    EXPECT_TRUE(viewport->rect().contains(QRect(last->mapTo(viewport, QPoint(0, 0)), last->size())));
    // In the middle nothing scrolls; the top margin scrolls back until the pointer leaves it.
    EXPECT_TRUE(moveTo(*rowPointBetween(height / 2, height)));
    EXPECT_TRUE(waitFor([&] { return !list().autoscroll().isScrolling(); }));
    EXPECT_EQ(bar().value(), bar().maximum());
    ASSERT_TRUE(topBand());
    EXPECT_TRUE(moveTo(*topBand()));
    EXPECT_TRUE(waitFor([&] { return bar().value() < bar().maximum() - height; }));
    EXPECT_TRUE(moveTo(*rowPointBetween(height / 2, height)));
    EXPECT_TRUE(waitFor([&] { return !list().autoscroll().isScrolling(); }));
    const int stopped = bar().value();
    settle();
    EXPECT_EQ(bar().value(), stopped);

    EXPECT_TRUE(moveTo(centreOf(5)));
    EXPECT_TRUE(drop(centreOf(5)));
    EXPECT_FALSE(list().autoscroll().isScrolling());
    EXPECT_EQ(names()[4], "Activity 2");
}

// The list scrolled under a pointer at rest: the hover goes to the row now under the pointer, its delete button
// showing, as if the pointer had moved there. Not while a button is held on a row (the press keeps the pointer until
// it is let go: no move without the button reaches the window meanwhile), nor once the pointer has left the window.
TEST_F(ActivityDragTest, AfterTheListScrollsUnderAStillPointerTheHoverFollowsUnlessAButtonIsHeldOrThePointerLeft) {
    enum class Pointer { resting, held, gone };
    const std::pair<const char*, Pointer> cases[] = {
        {"resting", Pointer::resting}, {"held", Pointer::held}, {"gone", Pointer::gone}};
    for (const auto& [name, pointer] : cases) {
        SCOPED_TRACE(name);
        showList(20, name, QSize(920, 680));
        const QPoint at = centreOf(3) - QPoint(100, 0);
        const ActivityPresetRow* third = list().row(testID(3));
        movePointerTo(at);
        ASSERT_TRUE(third->isDeleteShown());
        if (pointer == Pointer::held) {
            pressPointerAt(at);
        } else if (pointer == Pointer::gone) {
            pointerLeavesWindow();
            ASSERT_FALSE(third->isDeleteShown());
        }
        int moves = 0;
        EventCounter counter(QEvent::MouseMove, moves);
        window().windowHandle()->installEventFilter(&counter);
        // Scrolled twice, each time another row under the pointer; whatever a scroll sets going has run once the
        // event loop has come round after it.
        const int pitch = ActivityPresetRow::rowHeight + ActivityPresetManagementView::rowSpacing;
        for (const int rows : {2, 4}) {
            bar().setValue(rows * pitch + 10);
            bool cameRound = false;
            QTimer::singleShot(0, [&] { cameRound = true; });
            ASSERT_TRUE(waitFor([&] { return cameRound; }));
        }
        const ActivityPresetRow* under = nullptr;
        for (const ActivityPresetRow* row : list().rows()) {
            if (QRect(row->mapTo(&window(), QPoint(0, 0)), row->size()).contains(at)) {
                under = row;
            }
        }
        ASSERT_NE(under, nullptr);
        ASSERT_NE(under, third);

        EXPECT_EQ(under->isDeleteShown(), pointer == Pointer::resting);
        EXPECT_EQ(third->isDeleteShown(), pointer == Pointer::held);
        if (pointer != Pointer::resting) {
            EXPECT_EQ(moves, 0);
        }
        window().windowHandle()->removeEventFilter(&counter);
        if (pointer == Pointer::held) {
            releasePointerAt(at);
        }
    }
}

// Deeper in a margin, or further beyond the list's edge, the list scrolls faster, up to a bound.
TEST(ActivityReorderAutoscrollTests, TheListScrollsFasterTheDeeperThePointerLiesInAMarginOrBeyondTheEdge) {
    constexpr double height = 600;
    constexpr double margin = ActivityReorderAutoscroll::margin;
    EXPECT_EQ(ActivityReorderAutoscroll::speed(height / 2, height), 0);
    EXPECT_EQ(ActivityReorderAutoscroll::speed(margin, height), 0);
    EXPECT_EQ(ActivityReorderAutoscroll::speed(height - margin, height), 0);
    // From the margin's inner edge out, and on beyond the list's edge: faster at every step, upwards and downwards
    // alike, until a bound.
    double previous = 0;
    for (const double depth : {1.0, 12.0, margin, margin + 40, 4 * margin}) {
        const double up = ActivityReorderAutoscroll::speed(margin - depth, height);
        EXPECT_LT(up, previous) << depth;
        EXPECT_EQ(ActivityReorderAutoscroll::speed(height - margin + depth, height), -up) << depth;
        previous = up;
    }
    EXPECT_EQ(ActivityReorderAutoscroll::speed(-10 * margin, height),
              ActivityReorderAutoscroll::speed(-40 * margin, height));
    EXPECT_LT(ActivityReorderAutoscroll::speed(-10 * margin, height), previous);
}

} // namespace
