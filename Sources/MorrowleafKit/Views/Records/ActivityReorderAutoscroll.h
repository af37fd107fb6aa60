#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QElapsedTimer>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <optional>

class ActivityReorderSession;

// Scrolls the activity list while a dragged row is held near or beyond its top or bottom edge: the deeper the
// pointer lies in the edge's margin, or past the edge, the faster, until the list's end. A pointer at rest, or over
// the page's header or outside the window, reports nothing: during a drag that starts in the list the pointer is
// followed on a timer, and the row that scrolls under it becomes the drop target as if it had moved there. A drag
// known only from its events over the rows scrolls from the place of the latest one. It stops when the list's drag
// ends.
class ActivityReorderAutoscroll : public QObject {
    Q_OBJECT

public:
    // How deep the margins reach into the list, in points.
    static constexpr int margin = 24;
    // Points per second for each point of depth, and the depth beyond which it goes no faster.
    static constexpr double speedPerPoint = 20;
    static constexpr double deepest = 5 * margin;
    static constexpr int tickMilliseconds = 16;

    ActivityReorderAutoscroll(QScrollArea* scrollArea, ActivityReorderSession& session);

    // Scrolling speed in points per second, downwards when positive, for a pointer `y` points below the top of a
    // list `height` points tall (negative above it).
    static double speed(double y, double height);

    // A drag carrying `data` started in the list: the pointer is followed until the drag ends.
    void followPointer(const QMimeData* data);
    // A drag event over a row placed the pointer at `global`.
    void noteDragAt(QPoint global);
    void stop();
    bool isScrolling() const { return m_timer.isActive(); }

private:
    void tick();
    // Tells the window of the drag at the pointer, as a move there would.
    void redeliverDrag(QPoint global);

    QPointer<QScrollArea> m_scrollArea;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::optional<QPoint> m_place;
    bool m_followsPointer = false;
    QPointer<const QMimeData> m_data;
    // The part of a point scrolled but not yet shown.
    double m_remainder = 0;
};
