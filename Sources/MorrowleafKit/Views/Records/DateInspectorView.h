#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityRecord.h"
#include "Views/Widgets/TransparentScrollArea.h"
#include "Views/Widgets/ViewAccessibility.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <vector>

class AccessibleWidget;
class ApplicationRuntime;
class StyledButton;
class StyledTextLabel;
class FontTextLabel;
class DateInspectorActivityRow;

// One activity's progress on the day as a thin pill: a white track and, over it, the activity's colour across the
// share of the width that the progress gives (0, a half or all of it).
struct DateRecordingProgressPill {
    static constexpr double height = 8;

    std::string colorHex;
    double progress = 0;

    void paint(QPainter& painter, const QRectF& rect) const;
};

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

// One activity of the inspected day: its colour marker, name, status and, when the day cannot be recorded, why; and
// the three choices None, Partial and Complete. Rows that cannot be recorded are inactive and dimmed. A change of the
// level moves the selection over 0.2 s, at once with motion reduced.
class DateInspectorActivityRow : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int choicesWidth = 238;

    DateInspectorActivityRow(ApplicationRuntime& runtime, VisibleDateInspectorRow row, QWidget* parent = nullptr);

    void setRow(VisibleDateInspectorRow row);
    const VisibleDateInspectorRow& row() const { return m_row; }
    // A row that cannot be recorded paints itself and its parts faded. It paints the fade itself rather than through
    // an opacity effect: the panel fades as a whole, and Qt's effects do not nest.
    double paintOpacity() const { return m_row.isRecordable ? 1.0 : 0.65; }
    int heightForWidth(int width) const override;
    bool isMotionReduced() const;
    // None, Partial and Complete.
    std::vector<QWidget*> choiceButtons() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ChoiceButton;

    void refresh(bool animated);
    void relayout();
    void choose(int choice);
    int descriptionHeight(int width) const;

    ApplicationRuntime& m_runtime;
    VisibleDateInspectorRow m_row;
    AccessibleWidget* m_description;
    AccessibleWidget* m_name;
    StyledTextLabel* m_status;
    FontTextLabel* m_availability;
    std::array<ChoiceButton*, 3> m_choices{};
    // The choice selected before the last change, and how far the selection has moved on from it.
    int m_previousChoice = 0;
    QVariantAnimation m_selection;
};
