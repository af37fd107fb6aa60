#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityRecord.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QWidget>
#include <vector>

class AccessibleWidget;
class ApplicationRuntime;
class DateInspectorActivityRow;
class FontTextLabel;
class StyledButton;
class StyledTextLabel;

// The side panel in which one day is recorded: a header with the title, the day and a close button; a scrolling body
// with the day's summary card (recording rate, counts, a pill per activity) and a row per activity with its None,
// Partial and Complete choices, or an empty state without activities; a footer with Done. It holds the inspector
// value the root view hands in and renews, and keeps nothing else: every press is a runtime call, and the next
// value redraws it.
class DateInspectorView : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int panelWidth = 480;

    DateInspectorView(ApplicationRuntime& runtime, VisibleDateInspector inspector, QWidget* parent = nullptr);

    void setInspector(VisibleDateInspector inspector);
    const VisibleDateInspector& inspector() const { return m_inspector; }
    QSize sizeHint() const override { return QSize(panelWidth, 680); }

    StyledButton* closeButton() const { return m_close; }
    // Keyboard focus to the close button, once the panel takes input.
    void placeFocus();
    const std::vector<DateInspectorActivityRow*>& rows() const { return m_rows; }
    // A dialog named by its title.
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    void relayout();
    void layoutContent();
    void close();

    ApplicationRuntime& m_runtime;
    VisibleDateInspector m_inspector;

    QWidget* m_header;
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_title;
    StyledTextLabel* m_dateLabel;
    StyledButton* m_close;

    TransparentScrollArea* m_scroll;
    QWidget* m_content;
    AccessibleWidget* m_summary;
    StyledTextLabel* m_activitiesHeading;
    StyledTextLabel* m_chooseStatus;
    std::vector<DateInspectorActivityRow*> m_rows;
    AccessibleWidget* m_empty;
    StyledTextLabel* m_emptyTitle;
    FontTextLabel* m_emptyMessage;
    StyledButton* m_goToActivities;

    QWidget* m_footer;
    StyledButton* m_done;
};
