#pragma once

#include <QPointer>
#include <QScrollBar>

// A slim vertical scroll bar over a transparent track, as the platform's overlay scrollers look. It lies over the
// right edge of a scroll area's content and moves in step with the area's own vertical bar, which stays hidden: the
// area keeps its range and takes the wheel and keys, and the content keeps its width whether or not there is
// anything to scroll. Shown only while there is.
class OverlayScrollBar : public QScrollBar {
    Q_OBJECT

public:
    static constexpr int thickness = 10;

    // Follows `source` (the area's own bar); a child of the area, raised over its viewport.
    OverlayScrollBar(QScrollBar* source, QWidget* area);

    // Over the right edge of `bounds`, the area's rectangle.
    void place(const QRect& bounds);

private:
    void follow();

    QPointer<QScrollBar> m_source;
};
