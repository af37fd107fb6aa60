#include "Accessibility/AccessibilityIdentity.h"
#include "Accessibility/AccessibilityWalk.h"
#include "Accessibility/AccessibilityWindowRegistry.h"
#include "Accessibility/FakeAccessibleTree.h"

#include <gtest/gtest.h>

namespace {

class AccessibilityWalkTest : public testing::Test {
protected:
    void SetUp() override {
        installFakeAccessibility();
        AccessibilityWindowRegistry::instance();
    }

    static FakeNode* node(QObject* parent, const QString& identifier) {
        auto* node = new FakeNode(parent);
        node->identifierText = identifier;
        return node;
    }

    static QStringList identifiersInWalkOrder() {
        QStringList identifiers;
        AccessibilityWalk::findAll(AccessibilityElement::application(), [&](const AccessibilityElement& element) {
            const QString identifier = element.identifier();
            if (!identifier.isEmpty()) {
                identifiers.append(identifier);
            }
            return false;
        });
        return identifiers;
    }
};

TEST_F(AccessibilityWalkTest, WalksWindowsInCreationOrderAndEachElementBeforeItsChildren) {
    FakeWindow first;
    FakeWindow second;
    FakeWindow neverShown;
    first.root()->identifierText = QStringLiteral("first");
    second.root()->identifierText = QStringLiteral("second");
    neverShown.root()->identifierText = QStringLiteral("never-shown");
    FakeNode* a = node(first.root(), QStringLiteral("a"));
    node(a, QStringLiteral("a1"));
    node(first.root(), QStringLiteral("b"));
    node(second.root(), QStringLiteral("c"));

    second.create();
    first.create();
    first.show();
    second.show();

    EXPECT_EQ(identifiersInWalkOrder(),
              (QStringList{QStringLiteral("second"), QStringLiteral("c"), QStringLiteral("first"), QStringLiteral("a"),
                           QStringLiteral("a1"), QStringLiteral("b")}));
}

TEST_F(AccessibilityWalkTest, EntersNoInvisibleOrHiddenElementNorAnythingBelowIt) {
    FakeWindow window;
    window.root()->identifierText = QStringLiteral("root");
    FakeNode* invisible = node(window.root(), QStringLiteral("invisible"));
    invisible->visible = false;
    node(invisible, QStringLiteral("below-invisible"));
    FakeNode* hidden = node(window.root(), QStringLiteral("hidden"));
    AccessibilityIdentity::setHidden(hidden, true);
    node(hidden, QStringLiteral("below-hidden"));
    node(window.root(), QStringLiteral("shown"));
    window.show();

    EXPECT_EQ(identifiersInWalkOrder(), (QStringList{QStringLiteral("root"), QStringLiteral("shown")}));
    // Hidden is no child at all, for any reader of the tree; invisible stays a child the walk skips.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.root());
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), -1);

    window.hide();
    EXPECT_TRUE(identifiersInWalkOrder().isEmpty());
}

TEST_F(AccessibilityWalkTest, LooksIdentifiersUpInOneWalkAndTheFirstInWalkOrderWins) {
    FakeWindow window;
    FakeNode* group = node(window.root(), QStringLiteral("group"));
    FakeNode* inner = node(group, QStringLiteral("twin"));
    inner->name = QStringLiteral("inner");
    FakeNode* outer = node(window.root(), QStringLiteral("twin"));
    outer->name = QStringLiteral("outer");
    window.show();

    const auto found = AccessibilityWalk::elementsByIdentifier(
        {QStringLiteral("twin"), QStringLiteral("group"), QStringLiteral("nobody")});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(QStringLiteral("twin")).labels(), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(found.at(QStringLiteral("group")).identifier(), QStringLiteral("group"));
    EXPECT_FALSE(found.contains(QStringLiteral("nobody")));
    EXPECT_TRUE(AccessibilityWalk::elementsByIdentifier({}).empty());
}

TEST_F(AccessibilityWalkTest, AFailedLookupDescribesTheClosestElementsWithTheirPathsAndSiblings) {
    FakeWindow window;
    window.root()->identifierText = QStringLiteral("root");
    FakeNode* grid = node(window.root(), QStringLiteral("grid"));
    node(grid, QStringLiteral("day:5"));
    FakeNode* six = node(grid, QStringLiteral("day:6"));
    six->role = QAccessible::Button;
    six->name = QStringLiteral("Date, 6");
    window.show();

    const QString text = AccessibilityWalk::describeSurroundings(QStringLiteral("day:7"));
    EXPECT_TRUE(text.contains(QStringLiteral("\"day:7\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Closest: #day:5"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AXButton #day:6 \"Date, 6\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  AXGroup #grid"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("siblings: #day:5, #day:6"))) << text.toStdString();

    const QString far = AccessibilityWalk::describeSurroundings(QStringLiteral("zzz"));
    EXPECT_TRUE(far.contains(QStringLiteral("Nothing comes close"))) << far.toStdString();
    EXPECT_TRUE(far.contains(QStringLiteral("#grid"))) << far.toStdString();
}

} // namespace
