#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityPreset.h"
#include "Views/Records/ActivityReorderAutoscroll.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

class ActivityPresetRow;
class ActivityReorderSession;
class ApplicationRuntime;
class QMimeData;

// Laid over a stored activity's row while nothing is edited: a click on it opens the row's editor, a press that
// travels 4 points drags the row (the private type carrying its identifier), and it takes drops from rows of the
// same list, moving the dragged activity to this row's place. Its rightmost 50 points are left to the row's delete
// button unless a drag is under way. Near the list's edges and beyond them a drag scrolls the list (the list's
// ActivityReorderAutoscroll). It is no element: assistive technologies see the row beneath.
class ActivityReorderInteractionView : public QWidget {
    Q_OBJECT

public:
    static constexpr int deleteStrip = 50;

    ActivityReorderInteractionView(ApplicationRuntime& runtime, ActivityReorderSession& session,
                                   QWidget* parent = nullptr);

    void setPreset(const VisibleActivityPreset& preset) { m_preset = preset; }
    void setRow(ActivityPresetRow* row) { m_row = row; }
    // What scrolls the list while a drag is held near its edges.
    void setAutoscroll(ActivityReorderAutoscroll* autoscroll) { m_autoscroll = autoscroll; }
    const std::optional<VisibleActivityPreset>& preset() const { return m_preset; }
    // Keeps the delete strip free unless a drag is under way.
    void updateMask();

    // What a drag of this activity carries: its identifier under the private type, and the list it started from.
    // The caller owns it (a drag takes it over).
    static QMimeData* dragData(const Uuid& presetID, ActivityReorderSession& session);
    // The drag image of an activity: its handle, colour and name on a white card, 260 × 52 points.
    static QPixmap dragPreview(const VisibleActivityPreset& preset, double scale);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool isUsable() const;
    void startDrag();
    // Entering and moving over the row: accepted and marked as the hovered target when the drag may land here.
    void hover(QDragMoveEvent* event);

    QPointer<ApplicationRuntime> m_runtime;
    ActivityReorderSession& m_session;
    std::optional<VisibleActivityPreset> m_preset;
    QPointer<ActivityPresetRow> m_row;
    QPointer<ActivityReorderAutoscroll> m_autoscroll;
    std::optional<QPointF> m_pressLocation;
    bool m_isDragging = false;
};
