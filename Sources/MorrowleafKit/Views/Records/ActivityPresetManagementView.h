#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityPreset.h"
#include "Platform/Uuid.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

class AccessibleWidget;
class ActivityPresetRow;
class ActivityReorderAutoscroll;
class ActivityReorderInteractionView;
class ActivityReorderSession;
class ApplicationRuntime;
class StyledButton;

// The scrolling list of the activities page: a row per current activity in order, the new activity's row while one
// is added, an empty state when there is nothing to list, and the round add button. While an activity is edited a
// veil dims everything but the edited row, and a click on it finishes the edit; otherwise each row carries its drag
// overlay, and a dragged row leaves a placeholder in its place. The list keeps the drag state it shares with its
// rows and nothing else.
class ActivityPresetManagementView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumListWidth = 960;
    static constexpr int horizontalPadding = 36;
    static constexpr int verticalPadding = 32;
    static constexpr int rowSpacing = 10;

    ActivityPresetManagementView(ApplicationRuntime& runtime, ActivityReorderSession* reorderSession,
                                 QWidget* parent = nullptr);

    ActivityReorderSession& reorderSession() const { return *m_session; }
    ActivityReorderAutoscroll& autoscroll() const { return *m_autoscroll; }
    QScrollArea* scrollArea() const { return m_scroll; }
    StyledButton* addButton() const { return m_add; }
    const std::vector<ActivityPresetRow*>& rows() const { return m_rows; }
    ActivityPresetRow* row(const Uuid& rowID) const;
    // The veil's regions that take clicks, in content coordinates.
    std::vector<QRect> commitRegions() const;
    // Where the focus goes when the control that held it, or opened a layer, went with its row: the neighbour of the
    // last activity removed, else Add activity. Null when that control takes no focus now.
    QWidget* focusAfterRemoval() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    // The rows of the current activities and of a new one, in order. Controls to disable once the edit holds the
    // focus are added to `disabled`.
    std::vector<ActivityPresetRow*> placeRows(const std::vector<VisibleActivityPreset>& presets,
                                              const std::optional<VisibleActivityPresetEditSession>& session,
                                              std::vector<QWidget*>& disabled);
    // Hands the focus of rows that go to a control that stays, then lets them go.
    void removeRows(const std::vector<ActivityPresetRow*>& gone, const std::vector<ActivityPresetRow*>& before,
                    const std::vector<ActivityPresetRow*>& after);
    void placeDragViews(const std::vector<VisibleActivityPreset>& presets, bool editing);
    void updateFocusOrder();
    void disableAfterFocus(const std::vector<QWidget*>& disabled,
                           const std::optional<VisibleActivityPresetEditSession>& session);
    void keepFocusAfterEdit(const VisibleActivityPresetEditSession& ended, bool wasFocusInEdit);
    // The row after `removed` in `before` that stays in `after`, else the one before it; null when none stays.
    static ActivityPresetRow* neighbour(const ActivityPresetRow* removed, const std::vector<ActivityPresetRow*>& before,
                                        const std::vector<ActivityPresetRow*>& after);
    void relayout();
    void updateVeil();
    void paintContent(QPainter& painter);

    ApplicationRuntime& m_runtime;
    ActivityReorderSession* m_session;
    bool m_wasEditing = false;
    // The edit shown at the last refresh: when it ends, focus goes to a control that stays.
    std::optional<VisibleActivityPresetEditSession> m_shownSession;
    QPointer<QWidget> m_focusAfterRemoval;
    TransparentScrollArea* m_scroll;
    ActivityReorderAutoscroll* m_autoscroll;
    QWidget* m_content;
    AccessibleWidget* m_empty;
    std::vector<ActivityPresetRow*> m_rows;
    std::vector<ActivityReorderInteractionView*> m_overlays;
    std::map<Uuid, AccessibleWidget*> m_placeholders;
    StyledButton* m_add;
    std::vector<QWidget*> m_veil;
};
