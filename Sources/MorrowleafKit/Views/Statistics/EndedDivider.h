#pragma once

#include "Views/Readers/ViewAccessibility.h"

#include <QWidget>

namespace StatisticsViewParts {

// The thin line between current and ended activities, one element.
class EndedDivider : public QWidget, public AccessibleView {
public:
    explicit EndedDivider(QWidget* parent);

    QAccessible::Role accessibleRole() const override { return QAccessible::Separator; }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int padding = 6;
};

} // namespace StatisticsViewParts
