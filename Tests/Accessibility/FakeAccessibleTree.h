#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Accessibility/AccessibilityPaintedElement.h"
#include "Accessibility/AccessibilityStatedRole.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWindow>
#include <memory>
#include <optional>
#include <vector>

// A tree of plain objects with interfaces of their own, enough to walk without widgets.
class FakeNode : public QObject {
    Q_OBJECT

public:
    explicit FakeNode(QObject* parent, QAccessible::Role role = QAccessible::Grouping, QString name = {});

    // The role the node states; its interface answers the platform bridge with `readerRole` where one is given.
    QAccessible::Role role;
    std::optional<QAccessible::Role> readerRole;
    QString name;
    QString value;
    QString help;
    // What the node tells a screen reader besides its name, value and help.
    QString readerDescription;
    QString identifierText;
    bool visible = true;
    bool enabled = true;
    bool focusable = false;
    bool focused = false;
    bool checked = false;
    QRect frame{0, 0, 10, 10};
    int presses = 0;
    std::vector<AccessibilityPaintedContent> paintedParts;
};

// A window whose accessibility root is a node.
class FakeWindow : public QWindow {
    Q_OBJECT

public:
    FakeWindow();
    FakeNode* root() const { return m_root.get(); }
    QAccessibleInterface* accessibleRoot() const override;

private:
    std::unique_ptr<FakeNode> m_root;
};

class FakeNodeInterface : public QAccessibleObject, public QAccessibleActionInterface, public AccessibilityStatedRole {
public:
    explicit FakeNodeInterface(FakeNode* node);

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override { return node()->frame; }
    QAccessible::Role role() const override { return node()->readerRole.value_or(node()->role); }
    QAccessible::Role statedRole() const override { return node()->role; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    FakeNode* node() const { return static_cast<FakeNode*>(object()); }
    std::vector<FakeNode*> nodeChildren() const;

    mutable AccessibilityPaintedChildren m_painted{this};
};

// Installs the factory for FakeNode once.
void installFakeAccessibility();
