#pragma once

#include "Accessibility/AccessibilityStatedReach.h"

#include <QAccessible>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// An element whose frame is not whole points: integer rectangles would round thin bars away.
class AccessibilityFractionalFrame {
public:
    virtual ~AccessibilityFractionalFrame() = default;
    // Global coordinates, in points; absent when the element is not on screen.
    virtual std::optional<QRectF> fractionalFrame() const = 0;
};

// What a painted part (no widget of its own) shows to accessibility.
struct AccessibilityPaintedContent {
    QAccessible::Role role = QAccessible::StaticText;
    QString identifier;
    QString name;
    QString value;
    QString help;
    // Global coordinates, in points.
    QRectF frame;

    bool operator==(const AccessibilityPaintedContent&) const = default;
};

// The interface of one painted part: a child of its owner's interface, with no object of its own, no children and
// no actions. It answers its identifier through AccessibilityIdentity::identifierTextRole, and is shown and enabled
// as its owner is to each reader.
class AccessibilityPaintedElement : public QAccessibleInterface,
                                    public AccessibilityFractionalFrame,
                                    public AccessibilityStatedReach {
public:
    AccessibilityPaintedElement(QAccessibleInterface* owner, AccessibilityPaintedContent content);

    const AccessibilityPaintedContent& content() const { return m_content; }
    void setContent(AccessibilityPaintedContent content) { m_content = std::move(content); }

    bool isValid() const override { return m_owner != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_owner; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_content.role; }
    QAccessible::State state() const override;
    std::optional<QRectF> fractionalFrame() const override;
    QAccessible::State statedState() const override;
    int statedChildCount() const override { return 0; }
    QAccessibleInterface* statedChild(int) const override { return nullptr; }

private:
    friend class AccessibilityPaintedChildren;

    QAccessibleInterface* m_owner;
    AccessibilityPaintedContent m_content;
};

// The painted parts of one owner interface, which owns this list and asks its widget for the current parts whenever
// its children are asked for. A part keeps its interface (and so its element) while its identifier stays; parts
// without an identifier are matched by position. Qt's accessibility cache owns the interfaces; this list deletes
// them when the parts go or the list does.
class AccessibilityPaintedChildren {
public:
    explicit AccessibilityPaintedChildren(QAccessibleInterface* owner) : m_owner(owner) {}
    ~AccessibilityPaintedChildren();
    AccessibilityPaintedChildren(const AccessibilityPaintedChildren&) = delete;
    AccessibilityPaintedChildren& operator=(const AccessibilityPaintedChildren&) = delete;

    void update(std::vector<AccessibilityPaintedContent> contents);
    int count() const { return static_cast<int>(m_ids.size()); }
    QAccessibleInterface* child(int index) const;
    int indexOf(const QAccessibleInterface* child) const;
    // The last part whose frame holds the global point.
    QAccessibleInterface* childAt(QPointF point) const;

private:
    QAccessibleInterface* m_owner;
    std::vector<QAccessible::Id> m_ids;
};
