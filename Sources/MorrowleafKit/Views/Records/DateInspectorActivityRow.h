#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityRecord.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class AccessibleWidget;
class ApplicationRuntime;
class DateInspectorChoiceButton;
class FontTextLabel;
class StyledTextLabel;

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
    void refresh(bool animated);
    void relayout();
    // Absent: None, which clears the day's record.
    void choose(std::optional<CompletionLevel> level);
    int descriptionHeight(int width) const;

    ApplicationRuntime& m_runtime;
    VisibleDateInspectorRow m_row;
    AccessibleWidget* m_description;
    AccessibleWidget* m_name;
    StyledTextLabel* m_status;
    FontTextLabel* m_availability;
    std::array<DateInspectorChoiceButton*, 3> m_choices{};
    // The choice selected before the last change, and how far the selection has moved on from it.
    int m_previousChoice = 0;
    QVariantAnimation m_selection;
};
