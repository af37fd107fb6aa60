#include "Accessibility/AccessibilityElement.h"
#include "Support/AttributeRuns.h"
#include "Support/EventLoop.h"
#include "Views/Readers/ScreenReaderTree.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Widgets/ApplicationToastView.h"
#include "Views/Widgets/StyledButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The views as Qt's platform bridge reads them (what Linux readers get), and as this process's walk reads them. The
// events readers hear are read through AT-SPI by the screen-reader test: this process has no platform bridge.
class ViewAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        installViewAccessibility();
        host.resize(600, 200);
        host.show();
    }

    QWidget host;
};

TEST_F(ViewAccessibilityTest, AChoiceIsARadioButtonToLinuxReadersFromItsMakingAndAButtonWithItsValueHere) {
    // Readers keep the role they read first: a choice is one before it is ever chosen or not.
    using Kind = StyledButton::Kind;
    struct Case {
        Kind kind;
        std::optional<bool> selectedTrait;
        QAccessible::Role bridgeRole;
        bool checked;
        double selected;
    };
    for (const Case& item : {Case{Kind::choice, true, QAccessible::RadioButton, true, 1},
                             Case{Kind::choice, false, QAccessible::RadioButton, false, 0},
                             Case{Kind::choice, std::nullopt, QAccessible::RadioButton, false, 0},
                             Case{Kind::action, std::nullopt, QAccessible::Button, false, 0}}) {
        auto button =
            std::make_unique<StyledButton>(std::make_shared<CalendarHomeButtonStyle>(false), &host, item.kind);
        QAccessibleInterface* bridged = QAccessible::queryAccessibleInterface(button.get());
        EXPECT_EQ(bridged->role(), item.bridgeRole);
        button->setAccessibleLabel(QStringLiteral("All time"));
        button->setAccessibleValue(QStringLiteral("Selected"));
        if (item.selectedTrait) {
            button->setSelectedTrait(*item.selectedTrait);
        }
        button->show();
        EXPECT_EQ(bridged->role(), item.bridgeRole);
        EXPECT_EQ(bridged->state().checkable, item.kind == Kind::choice);
        EXPECT_EQ(bridged->state().checked, item.checked);

        const AccessibilityElement element = *AccessibilityElement::from(button.get());
        EXPECT_EQ(element.role(), AccessibilityRole::button);
        EXPECT_EQ(*element.attribute(AccessibilityAttribute::value).as<QString>(), QStringLiteral("Selected"));
        EXPECT_EQ(*element.attribute(AccessibilityAttribute::selected).as<double>(), item.selected);
        EXPECT_EQ(element.actionNames(), QStringList{AccessibilityAction::press});
    }
}

TEST_F(ViewAccessibilityTest, ContentHeldBeneathALayerLeavesLinuxReadersTreeAsItWasAndStaysDisabledHere) {
    auto* content = new QWidget(&host);
    auto* button = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), content);
    button->setAccessibleLabel(QStringLiteral("Next month"));
    auto* unavailable = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), content);
    unavailable->setAccessibleLabel(QStringLiteral("Previous month"));
    unavailable->setEnabled(false);
    auto* layer = new QWidget(&host);
    content->show();
    layer->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QAccessibleInterface* bridgedHost = QAccessible::queryAccessibleInterface(&host);
    QAccessibleInterface* bridgedContent = QAccessible::queryAccessibleInterface(content);
    const AccessibilityElement hostElement = *AccessibilityElement::from(&host);
    const AccessibilityElement element = *AccessibilityElement::from(button);
    const auto enabled = [](const AccessibilityElement& control) {
        return *control.attribute(AccessibilityAttribute::enabled).as<double>();
    };

    for (const bool held : {true, false}) {
        holdBeneathLayer(content, held);
        // Out of reach of a person: no pointer, key or focus reaches a disabled widget.
        EXPECT_EQ(button->isEnabled(), !held);
        // Linux readers: no child while held, and the controls keep the state they had, shown as they are.
        EXPECT_EQ(bridgedHost->childCount(), held ? 1 : 2);
        EXPECT_EQ(bridgedHost->indexOfChild(bridgedContent), held ? -1 : 0);
        EXPECT_FALSE(bridgedContent->state().invisible);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->state().disabled);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(unavailable)->state().disabled);
        // This process's walk: in place and disabled, a disabled button still offering the press it swallows.
        EXPECT_EQ(hostElement.children().size(), 2u);
        EXPECT_EQ(enabled(element), held ? 0 : 1);
        EXPECT_EQ(enabled(*AccessibilityElement::from(unavailable)), 0);
        EXPECT_EQ(element.actionNames(), QStringList{AccessibilityAction::press});
        EXPECT_EQ(element.performAction(AccessibilityAction::press), AccessibilityResult::success);
        EXPECT_EQ(clicks, held ? 0 : 1);
    }
}

TEST_F(ViewAccessibilityTest, ContentHeldOrLetGoTellsLinuxReadersOneChangeAndNothingOfItsControls) {
    host.setObjectName(QStringLiteral("host"));
    auto* content = new QWidget(&host);
    content->setObjectName(QStringLiteral("content"));
    auto* button = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), content);
    button->setObjectName(QStringLiteral("button"));
    button->setAccessibleLabel(QStringLiteral("Next month"));
    content->show();
    // Accessibility active, as a reader makes it when it reads the tree: this process has no platform bridge, and
    // only the platform's own switch makes it so (as in Qt's own tests).
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    const bool wasActive = platform->isActive();
    platform->setActive(true);
    // What goes on to the platform bridge: each event's kind and object.
    static std::vector<std::string> told;
    const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        told.push_back(std::string(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())) + " " +
                       (event->object() != nullptr ? event->object()->objectName().toStdString() : "?"));
    });
    const auto restore = qScopeGuard([&] {
        QAccessible::installUpdateHandler(bridge);
        platform->setActive(wasActive);
    });

    struct Step {
        bool held;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {true, {"ObjectHide content", "ObjectReorder host"}},
        {true, {}},
        {false, {"ObjectShow content", "ObjectReorder host"}},
        {false, {}},
    };
    for (const Step& step : steps) {
        told.clear();
        holdBeneathLayer(content, step.held);
        EXPECT_EQ(button->isEnabled(), !step.held);
        // One change, the content leaving the readers' tree or coming back, and nothing of its controls' state.
        EXPECT_EQ(told, step.expected) << (step.held ? "held" : "let go");
    }
}

// Qt's platform bridge reaches readers only once the session bus has answered, which a busy machine may do after the
// window took the focus; what it is told before goes to no reader. Once readers listen, they hear where the focus is:
// once, and where it is by then.
TEST_F(ViewAccessibilityTest, AFocusGivenBeforeReadersListenIsToldThemOnceTheyDo) {
    auto* first = new QWidget(&host);
    first->setObjectName(QStringLiteral("first"));
    auto* second = new QWidget(&host);
    second->setObjectName(QStringLiteral("second"));
    for (QWidget* widget : {first, second}) {
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->show();
    }
    host.activateWindow();
    ASSERT_TRUE(runEventLoopUntil([&] { return host.isActiveWindow(); }));
    static QPlatformAccessibility* platform = nullptr;
    platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    const bool wasActive = platform->isActive();
    // The focus the bridge tells readers of: nothing before it is active.
    static std::vector<std::string> told;
    const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (platform->isActive() && event->type() == QAccessible::Focus && event->object() != nullptr) {
            told.push_back(event->object()->objectName().toStdString());
        }
    });
    const auto restore = qScopeGuard([&] {
        QAccessible::installUpdateHandler(bridge);
        platform->setActive(wasActive);
    });

    // A turn of the event loop: whatever was queued before it has run.
    const auto turnEventLoop = [&] {
        bool turned = false;
        QTimer::singleShot(0, &host, [&turned] { turned = true; });
        return runEventLoopUntil([&] { return turned; });
    };
    for (const bool movedAsReadersCome : {false, true}) {
        SCOPED_TRACE(movedAsReadersCome ? "moved as readers come" : "where it was");
        platform->setActive(false);
        first->setFocus();
        ASSERT_TRUE(first->hasFocus());
        // Run out while readers are off: what going off queued tells nobody, and is no tell once they come.
        ASSERT_TRUE(turnEventLoop());
        told.clear();
        platform->setActive(true);
        if (movedAsReadersCome) {
            second->setFocus();
        }
        // After readers came: whatever was to be told then has been.
        ASSERT_TRUE(turnEventLoop());
        EXPECT_EQ(told, std::vector<std::string>{movedAsReadersCome ? "second" : "first"});
    }
}

TEST_F(ViewAccessibilityTest, AHiddenPageLeavesLinuxReadersTreeNeverReadAsNotVisibleAndIsHiddenHere) {
    // Readers keep each state they read, and Qt's bridge never tells them of a visible change: what shows again must
    // never read as not visible to them, the page itself nor what it holds, whether hidden in place or with its window.
    auto* page = new QWidget(&host);
    auto* button = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), page);
    button->setAccessibleLabel(QStringLiteral("View statistics"));
    auto* other = new QWidget(&host);
    page->show();
    other->show();
    QAccessibleInterface* bridgedHost = QAccessible::queryAccessibleInterface(&host);
    QAccessibleInterface* bridgedPage = QAccessible::queryAccessibleInterface(page);
    QAccessibleInterface* bridgedButton = QAccessible::queryAccessibleInterface(button);
    const AccessibilityElement hostElement = *AccessibilityElement::from(&host);

    for (const bool hidden : {true, false, true}) {
        page->setVisible(!hidden);
        EXPECT_EQ(bridgedHost->childCount(), hidden ? 1 : 2);
        EXPECT_EQ(bridgedHost->indexOfChild(bridgedPage), hidden ? -1 : 0);
        EXPECT_EQ(bridgedHost->child(0), hidden ? QAccessible::queryAccessibleInterface(other) : bridgedPage);
        EXPECT_FALSE(bridgedPage->state().invisible);
        EXPECT_FALSE(bridgedButton->state().invisible);
        // This process's walk: a page as it is.
        EXPECT_EQ(hostElement.children().size(), hidden ? 1u : 2u);
    }
    page->show();
    host.hide();
    EXPECT_FALSE(bridgedButton->state().invisible);
    // A window is listed whether shown or not: it reads as it is.
    EXPECT_TRUE(bridgedHost->state().invisible);
}

TEST_F(ViewAccessibilityTest, ATextFieldsWholeTextIsOneAttributeRunToLinuxReadersAndReadsAsBeforeHere) {
    // Orca 43 speaks a text's line by the ranges it builds from the attribute runs: runs that end where they start
    // left the last letter unheard ("Swi" for "Swim").
    struct Case {
        QString text;
        QLineEdit::EchoMode echo;
        bool readOnly;
        // What the text interface and the value read.
        QString read;
        QString value;
    };
    const QString rightToLeft = QStringLiteral("\u05D0\u05D9\u05DE\u05D5\u05DF \u05DB\u05D5\u05D7 TRX 2026.png");
    for (const Case& item :
         {Case{QStringLiteral("Swim"), QLineEdit::Normal, false, QStringLiteral("Swim"), QStringLiteral("Swim")},
          Case{rightToLeft, QLineEdit::Normal, false, rightToLeft, rightToLeft},
          Case{QStringLiteral("Morning run"), QLineEdit::Normal, true, QStringLiteral("Morning run"),
               QStringLiteral("Morning run")},
          Case{QStringLiteral("secret"), QLineEdit::Password, false, QString(), QStringLiteral("******")},
          Case{QString(), QLineEdit::Normal, false, QString(), QString()}}) {
        SCOPED_TRACE(item.text.toStdString());
        QLineEdit field(item.text, &host);
        field.setEchoMode(item.echo);
        field.setReadOnly(item.readOnly);
        field.setPlaceholderText(QStringLiteral("Activity name"));
        field.show();
        QAccessibleInterface* bridged = QAccessible::queryAccessibleInterface(&field);
        ASSERT_NE(bridged, nullptr);
        QAccessibleTextInterface* text = bridged->textInterface();
        ASSERT_NE(text, nullptr);
        const int length = static_cast<int>(item.text.size());
        std::vector<AttributeRun> wholeText;
        if (length > 0) {
            wholeText.push_back({0, length, QString()});
        }
        EXPECT_EQ(attributeRunsAsReadersWalk(*text), wholeText);
        for (int offset = 0; offset <= length; ++offset) {
            int start = -1;
            int end = -1;
            EXPECT_EQ(text->attributes(offset, &start, &end), QString()) << offset;
            EXPECT_EQ(std::pair(start, end), std::pair(0, length)) << offset;
        }
        // The rest as Qt gives it.
        EXPECT_EQ(bridged->role(), QAccessible::EditableText);
        EXPECT_EQ(text->text(0, text->characterCount()), item.read);
        EXPECT_EQ(bridged->text(QAccessible::Value), item.value);
        EXPECT_EQ(bridged->text(QAccessible::Description), QStringLiteral("Activity name"));
        EXPECT_EQ(bool(bridged->state().readOnly), item.readOnly);
        EXPECT_EQ(bool(bridged->state().passwordEdit), item.echo != QLineEdit::Normal);
        ASSERT_NE(bridged->editableTextInterface(), nullptr);

        // This process's walk reads it as it did, and sets its value as typing does.
        const AccessibilityElement element = *AccessibilityElement::from(&field);
        EXPECT_EQ(element.role(), AccessibilityRole::textField);
        EXPECT_EQ(*element.attribute(AccessibilityAttribute::value).as<QString>(), item.value);
        EXPECT_EQ(*element.attribute(AccessibilityAttribute::placeholderValue).as<QString>(),
                  QStringLiteral("Activity name"));
        EXPECT_EQ(*element.attribute(AccessibilityAttribute::selectedTextRange).as<AccessibilityRange>(),
                  (AccessibilityRange{length, 0}));
        EXPECT_EQ(element.setAttribute(AccessibilityAttribute::value, QStringLiteral("Run")),
                  item.readOnly ? AccessibilityResult::attributeUnsupported : AccessibilityResult::success);
        EXPECT_EQ(field.text(), item.readOnly ? item.text : QStringLiteral("Run"));
    }
}

TEST_F(ViewAccessibilityTest, AToastIsANotificationToLinuxReadersAndStaticTextHere) {
    auto* toast = new ApplicationToastView(&host);
    toast->setMessage(QStringLiteral("This activity name is already in use"));
    toast->setShown(true, false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toast)->role(), QAccessible::Notification);
    const AccessibilityElement element = *AccessibilityElement::from(toast);
    EXPECT_EQ(element.role(), AccessibilityRole::staticText);
    EXPECT_EQ(element.labels().value(0), QStringLiteral("This activity name is already in use"));
}

} // namespace
