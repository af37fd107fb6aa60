#pragma once

#include "Views/Readers/ViewAccessibility.h"

#include <QTimer>
#include <QWidget>

// The platform's small indeterminate progress indicator: a ring of fading spokes that turns while shown.
class ProgressSpinner : public QWidget, public AccessibleView {
public:
    explicit ProgressSpinner(QWidget* parent);

    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int spokes = 8;
    QTimer m_timer;
    int m_step = 0;
};
