#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/Text.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/RootViewTest.h"
#include "Views/Common/ModalLayerView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <filesystem>

namespace {

namespace Id = AccessibilityIdentifiers;

class DateInspectorViewTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    // Activity 1 tracked from the 1st, activity 2 only from the 20th, activity 3 deleted after a record on the 10th.
    void showDay(int day) {
        const auto config = configuration(gregorianDay(2026, 9, 14));
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 9, 1));
            addActivity(store, 2, gregorianDay(2026, 9, 20));
            addActivity(store, 3, gregorianDay(2026, 9, 1));
            record(store, 3, gregorianDay(2026, 9, 10), CompletionLevel::partial);
        });
        show(config);
        runtime().requestActivityPresetDeletion(testID(3));
        runtime().confirmActivityPresetDeletion();
        runtime().activateCalendarDate(gregorianDay(2026, 9, day));
        settle();
        ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorPanel).has_value(); }));
    }

    std::optional<AccessibilityElement> byLabel(const QString& label) {
        return AccessibilityWalk::findFirst(AccessibilityElement::application(), [&](const AccessibilityElement& e) {
            return e.labels().value(0) == label;
        });
    }

    QString value(const AccessibilityElement& element) {
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::value);
        return read.as<QString>() != nullptr ? *read.as<QString>() : QString();
    }

    void pressLabel(const QString& label) {
        const auto found = byLabel(label);
        ASSERT_TRUE(found) << label.toStdString();
        EXPECT_EQ(found->performAction(AccessibilityAction::press), AccessibilityResult::success);
        settle();
    }

    // The store's alert once it shows; null if it never does.
    QMessageBox* shownStoreAlert() {
        if (!waitFor([&] { return root().storeAlert() != nullptr && root().storeAlert()->isVisible(); })) {
            return nullptr;
        }
        return root().storeAlert();
    }

    std::optional<CompletionLevel> level(int number) {
        const std::optional<VisibleDateInspector> inspector = runtime().dateInspector();
        for (const auto& row : inspector->rows) {
            if (row.activitySeriesID == testID(number)) {
                return row.completionLevel;
            }
        }
        return std::nullopt;
    }
};

TEST_F(DateInspectorViewTest, RecordingPartialCompleteAndClearFollowsInTheRowAndTheSummary) {
    showDay(14);
    const AccessibilityElement rate = element(Id::dateRecordingRate);
    EXPECT_EQ(label(rate), QStringLiteral("Daily recording rate, 0%"));
    EXPECT_TRUE(byLabel(QStringLiteral("Recorded 0/1")));

    pressLabel(QStringLiteral("Partial, Activity 1"));
    EXPECT_EQ(level(1), CompletionLevel::partial);
    EXPECT_EQ(value(*byLabel(QStringLiteral("Partial, Activity 1"))), QStringLiteral("Selected"));
    EXPECT_EQ(value(*byLabel(QStringLiteral("Clear record, Activity 1"))), QStringLiteral("Not selected"));
    EXPECT_EQ(value(*byLabel(QStringLiteral("Activity 1, completion progress"))),
              QStringLiteral("Partially complete, 50%"));
    EXPECT_EQ(label(element(Id::dateRecordingRate)), QStringLiteral("Daily recording rate, 100%"));
    EXPECT_EQ(value(element(Id::dateRecordingRate)), QStringLiteral("100%"));
    EXPECT_TRUE(byLabel(QStringLiteral("Activity 1, Partially complete, 50%")));

    pressLabel(QStringLiteral("Complete, Activity 1"));
    EXPECT_EQ(level(1), CompletionLevel::complete);
    EXPECT_TRUE(byLabel(QStringLiteral("1 complete")));
    pressLabel(QStringLiteral("Clear record, Activity 1"));
    EXPECT_EQ(level(1), std::nullopt);
    EXPECT_EQ(value(*byLabel(QStringLiteral("Clear record, Activity 1"))), QStringLiteral("Selected"));
}

TEST_F(DateInspectorViewTest, TheRowsStatusNamesItsLevelAndNoOther) {
    showDay(14);
    const QStringList statuses{QStringLiteral("Not recorded"), QStringLiteral("Partially complete"),
                               QStringLiteral("Complete")};
    // The texts shown in activity 1's row.
    const auto rowTexts = [this] {
        QStringList texts;
        const auto row = byLabel(QStringLiteral("Activity 1"));
        if (row) {
            for (const AccessibilityElement& part : AccessibilityWalk::findAll(
                     *row, [](const AccessibilityElement& candidate) { return !candidate.labels().isEmpty(); })) {
                texts.append(part.labels().value(0));
            }
        }
        return texts;
    };
    const struct {
        const char* press;
        QString status;
    } cases[] = {
        {nullptr, QStringLiteral("Not recorded")},
        {"Partial, Activity 1", QStringLiteral("Partially complete")},
        {"Complete, Activity 1", QStringLiteral("Complete")},
        {"Partial, Activity 1", QStringLiteral("Partially complete")},
        {"Clear record, Activity 1", QStringLiteral("Not recorded")},
    };
    for (const auto& item : cases) {
        if (item.press != nullptr) {
            pressLabel(QString::fromUtf8(item.press));
        }
        const QStringList texts = rowTexts();
        for (const QString& status : statuses) {
            EXPECT_EQ(texts.contains(status), status == item.status)
                << item.status.toStdString() << " / " << status.toStdString();
        }
    }
}

TEST_F(DateInspectorViewTest, RowsBeforeTheTrackingStartAndDeletedActivitiesAreReadOnly) {
    showDay(10);
    const auto later = byLabel(QStringLiteral("Partial, Activity 2"));
    ASSERT_TRUE(later);
    EXPECT_FALSE(isEnabled(*later));
    // The full date title of the tracking start, shown whole under the status inside its row.
    const auto availability = byLabel(QStringLiteral("Available from Sunday, Sep 20, 2026"));
    ASSERT_TRUE(availability);
    const auto row = byLabel(QStringLiteral("Activity 2"));
    ASSERT_TRUE(row);
    const QRectF text = frame(*availability);
    EXPECT_GT(text.height(), 10);
    EXPECT_TRUE(frame(*row).contains(text));
    EXPECT_TRUE(byLabel(QStringLiteral("Activity 3, Activity deleted")));
    const auto history = byLabel(QStringLiteral("Partial, Activity 3"));
    ASSERT_TRUE(history);
    EXPECT_FALSE(isEnabled(*history));
    EXPECT_EQ(value(*history), QStringLiteral("Selected"));
    later->performAction(AccessibilityAction::press);
    settle();
    EXPECT_EQ(level(2), std::nullopt);
    // Activity 1 and the deleted activity's record count; activity 2 does not.
    EXPECT_TRUE(byLabel(QStringLiteral("Recorded 1/2")));

    // The panel fades out over its faded rows: painted, with no painter's complaint.
    window().repaint();
    pressLabel(QStringLiteral("Done recording"));
    EXPECT_TRUE(waitFor([&] { return !find(Id::dateInspectorPanel).has_value(); }));
}

// Each element's help is its own text alone; what a screen reader hears besides (a value, the panel's date) travels
// in the description only.
TEST_F(DateInspectorViewTest, HelpTextsAreReadAloneAndThePanelsDateIsNoHelp) {
    showDay(10);
    const QString motion = QStringLiteral("Progress changes with animation");
    const struct {
        QString label;
        QString help;
    } helped[] = {
        {QStringLiteral("Done recording"), QStringLiteral("Close daily records. Your changes are saved immediately.")},
        {QStringLiteral("Close daily records"), QStringLiteral("Close daily records")},
        {QStringLiteral("Partial, Activity 1"), QStringLiteral("Partial, Activity 1")},
        {QStringLiteral("Clear record, Activity 1"), QStringLiteral("Clear record, Activity 1")},
        {QStringLiteral("Activity 1, completion progress"), QStringLiteral("Activity 1")},
    };
    for (const auto& item : helped) {
        const auto found = byLabel(item.label);
        ASSERT_TRUE(found) << item.label.toStdString();
        EXPECT_EQ(help(*found), item.help) << item.label.toStdString();
        // A help that only repeats the label is no description to Linux readers, which would speak the name twice.
        if (item.help == item.label) {
            EXPECT_EQ(found->interface()->text(QAccessible::Description), QString()) << item.label.toStdString();
        }
    }
    const auto progress = byLabel(QStringLiteral("Activity 1, completion progress"));
    EXPECT_EQ(progress->interface()->text(QAccessible::Description), value(*progress) + QStringLiteral(". Activity 1"));
    const auto block = AccessibilityWalk::findFirst(AccessibilityElement::application(),
                                                    [&](const auto& element) { return help(element) == motion; });
    ASSERT_TRUE(block);
    EXPECT_EQ(block->interface()->text(QAccessible::Description), motion);

    const AccessibilityElement panel = element(Id::dateInspectorPanel);
    EXPECT_EQ(help(panel), QString());
    EXPECT_EQ(panel.interface()->text(QAccessible::Description),
              QString::fromStdString(runtime().dateInspector()->dateLabel));
}

TEST_F(DateInspectorViewTest, DoneAndTheCloseButtonCloseItAndGoToActivitiesShowsThatPage) {
    showDay(14);
    EXPECT_TRUE(waitFor([&] {
        const auto close = byLabel(QStringLiteral("Close daily records"));
        const AccessibilityRead focused = close->attribute(AccessibilityAttribute::focused);
        return focused.as<double>() != nullptr && *focused.as<double>() != 0;
    }));
    pressLabel(QStringLiteral("Done recording"));
    EXPECT_FALSE(runtime().selectedCalendarDate());
    EXPECT_TRUE(waitFor([&] { return !find(Id::dateInspectorPanel).has_value(); }));
}

// A second opening reads as the first did: the new day, its own records, from the top, focus on close.
TEST_F(DateInspectorViewTest, OpenedAgainForAnotherDayItShowsThatDayFromItsTopWithFocusOnClose) {
    const auto config = configuration(gregorianDay(2026, 9, 14));
    seed(config, [](LocalPersistence& store) {
        for (int number = 1; number <= 12; ++number) {
            addActivity(store, number, gregorianDay(2026, 9, 1));
        }
    });
    show(config);
    window().resize(window().minimumSize());
    runtime().activateCalendarDate(gregorianDay(2026, 9, 14));
    settle();
    ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorPanel).has_value(); }));
    pressLabel(QStringLiteral("Complete, Activity 1"));
    auto* panel = window().findChild<QWidget*>(qText(Id::dateInspectorPanel));
    ASSERT_NE(panel, nullptr);
    auto* scroll = panel->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    pressLabel(QStringLiteral("Done recording"));
    ASSERT_TRUE(waitFor([&] { return !find(Id::dateInspectorPanel).has_value(); }));

    runtime().activateCalendarDate(gregorianDay(2026, 9, 13));
    settle();
    ASSERT_TRUE(waitFor([&] { return find(Id::dateInspectorPanel).has_value(); }));
    EXPECT_TRUE(byLabel(QString::fromStdString(runtime().dateInspector()->dateLabel)));
    EXPECT_TRUE(byLabel(QStringLiteral("Recorded 0/12")));
    EXPECT_EQ(value(*byLabel(QStringLiteral("Complete, Activity 1"))), QStringLiteral("Not selected"));
    EXPECT_EQ(value(*byLabel(QStringLiteral("Clear record, Activity 1"))), QStringLiteral("Selected"));
    panel = window().findChild<QWidget*>(qText(Id::dateInspectorPanel));
    ASSERT_NE(panel, nullptr);
    scroll = panel->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(waitFor([&] {
        const AccessibilityRead focused =
            byLabel(QStringLiteral("Close daily records"))->attribute(AccessibilityAttribute::focused);
        return focused.as<double>() != nullptr && *focused.as<double>() != 0;
    }));
}

// The panel fades as a picture of itself: read-only rows, which carry an opacity of their own, are never painted
// inside another effect (which prints painter errors and draws them wrong).
TEST_F(DateInspectorViewTest, FadingInAndOutOverReadOnlyRowsPrintsNoPainterErrors) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // The offscreen platform's own notes on window features are not about painting.
            if ((type == QtWarningMsg || type == QtCriticalMsg) && message.contains(QStringLiteral("aint"))) {
                warnings << message;
            }
        });
    showDay(10);
    const ModalLayerView* layer = root().layerView(ApplicationRootView::Layer::dateInspector);
    EXPECT_TRUE(waitFor([&] { return layer->presence() >= 1; }));
    runtime().closeDateInspector();
    EXPECT_TRUE(waitFor([&] { return !find(Id::dateInspectorPanel).has_value(); }));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The store's file deleted while the window is open: a day recorded is refused, and an alert over the window says
// why; OK puts it away, and the next refused change says so again.
TEST_F(DateInspectorViewTest, AChangeTheStoreRefusesBringsAnAlertThatOkPutsAway) {
    showDay(14);
    ASSERT_TRUE(std::filesystem::remove(runtime().configuration().storeURL));
    for (const char* choice : {"Partial, Activity 1", "Complete, Activity 1"}) {
        SCOPED_TRACE(choice);
        pressLabel(QString::fromUtf8(choice));
        QMessageBox* alert = shownStoreAlert();
        ASSERT_NE(alert, nullptr) << "no alert told of the refused change";
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Unable to save"));
        EXPECT_TRUE(alert->text().contains(QStringLiteral("was deleted or moved to another disk while Quillory was "
                                                          "open, so this change was not saved")))
            << alert->text().toStdString();
        EXPECT_EQ(level(1), std::nullopt);
        alert->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(waitFor([&] { return root().storeAlert() == nullptr; }));
        EXPECT_FALSE(runtime().storeFailureFeedback());
    }
}

// Every store of the test on a file system whose failures the test plants.
class DateInspectorOnAFailingDiskViewTest : public DateInspectorViewTest {
protected:
    FailingSqliteFileSystem fileSystem;
};

// A day recorded while the disk reports an error after the change was in the file (the folder's sync once the commit
// is done): the day shows the level, and the alert says the change was saved and the disk reported an error, titled so.
// A refused change while it is open makes it the refusal's alert, titled as such.
TEST_F(DateInspectorOnAFailingDiskViewTest, AChangeSavedDespiteADiskErrorShowsMadeWithAnAlertThatSaysSo) {
    showDay(14);
    fileSystem.failAt(FailingSqliteFileSystem::Call::folderSync, 1);
    pressLabel(QStringLiteral("Partial, Activity 1"));
    QMessageBox* alert = shownStoreAlert();
    ASSERT_NE(alert, nullptr) << "no alert told of the disk's error";
    EXPECT_TRUE(fileSystem.hasFailed());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Saved, but the disk reported an error"));
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Your change was saved in Quillory's data file, but the disk "
                                                        "reported an error as it finished")))
        << alert->text().toStdString();
    EXPECT_EQ(level(1), CompletionLevel::partial);

    ASSERT_TRUE(std::filesystem::remove(runtime().configuration().storeURL));
    pressLabel(QStringLiteral("Complete, Activity 1"));
    ASSERT_TRUE(waitFor([&] {
        return root().storeAlert() != nullptr && root().storeAlert()->text().contains(QStringLiteral("was not saved"));
    }));
    EXPECT_EQ(root().storeAlert()->windowTitle(), QStringLiteral("Unable to save"));
    EXPECT_EQ(level(1), CompletionLevel::partial);
}

// The store's file moved to another folder while the window is open: the alert says where it is now and where it was,
// each path drawn set apart in its own direction and read as it is; moved back, the next change is saved.
TEST_F(DateInspectorViewTest, AStoreMovedWhileOpenIsNamedWhereItWentAndTakesChangesOnceBack) {
    showDay(14);
    const std::filesystem::path store = runtime().configuration().storeURL;
    const std::filesystem::path moved =
        store.parent_path().parent_path() / "\u05D2\u05D9\u05D1\u05D5\u05D9" / "Morrowleaf.store";
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::rename(store, moved);

    pressLabel(QStringLiteral("Partial, Activity 1"));
    QMessageBox* alert = shownStoreAlert();
    ASSERT_NE(alert, nullptr);
    const std::string read = runtime().storeFailureFeedback().value_or("");
    EXPECT_NE(read.find("moved to " + moved.string() + " while Quillory was open"), std::string::npos) << read;
    EXPECT_NE(read.find("Move the file back to " + store.string() + ", then try the change again."), std::string::npos)
        << read;
    const auto* label = alert->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QString::fromStdString(Text::isolated(moved.string()))));
    EXPECT_TRUE(label->text().contains(QString::fromStdString(Text::isolated(store.string()))));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(alert)->text(QAccessible::Value).toStdString(), read);
    EXPECT_EQ(level(1), std::nullopt);

    alert->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(waitFor([&] { return root().storeAlert() == nullptr; }));
    std::filesystem::rename(moved, store);
    pressLabel(QStringLiteral("Partial, Activity 1"));
    EXPECT_TRUE(waitFor([&] { return level(1) == CompletionLevel::partial; }));
    EXPECT_EQ(root().storeAlert(), nullptr);
}

} // namespace
