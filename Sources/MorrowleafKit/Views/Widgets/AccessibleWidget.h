#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"

#include <QWidget>
#include <functional>

// A widget that draws itself through a function and says what it is to accessibility: a container of its children,
// a static text or image with a value, one element that ignores its children. Its label is its accessibleName, its
// help text its toolTip and its identifier its objectName. Without a paint function it draws nothing.
class AccessibleWidget : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    using Paint = std::function<void(QPainter& painter, const QRectF& bounds)>;

    explicit AccessibleWidget(QAccessible::Role role = QAccessible::Grouping, QWidget* parent = nullptr);

    void setRole(QAccessible::Role role) { m_role = role; }
    void setAccessibleValue(const QString& value);
    void setSelectedTrait(bool selected);
    void setIgnoresChildren(bool ignores) { m_ignoresChildren = ignores; }
    void setPaint(Paint paint);
    void setPaintedParts(std::function<std::vector<AccessibilityPaintedContent>()> parts);

    QAccessible::Role accessibleRole() const override { return m_role; }
    QString accessibleValue() const override { return m_value; }
    void updateAccessibleState(QAccessible::State& state) const override { state.selected = m_selected; }
    bool ignoresAccessibleChildren() const override { return m_ignoresChildren; }
    std::vector<AccessibilityPaintedContent> accessiblePaintedParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAccessible::Role m_role;
    QString m_value;
    bool m_selected = false;
    bool m_ignoresChildren = false;
    Paint m_paint;
    std::function<std::vector<AccessibilityPaintedContent>()> m_parts;
};
