/*
 * Keeps a styled vertical bar and a source bar at one value through signals in both directions.
 * Range and steps are copied one way, from the source, by follow(), which also hides the bar when
 * the range is empty.
 */
#include "Views/Widgets/OverlayScrollBar.h"

OverlayScrollBar::OverlayScrollBar(QScrollBar* source, QWidget* area)
    : QScrollBar(Qt::Vertical, area), m_source(source) {
    setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.22); border-radius: 4px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 0.36); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(source, &QScrollBar::rangeChanged, this, &OverlayScrollBar::follow);
    connect(source, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    // This does not loop with the connection above: setValue emits valueChanged only when the
    // value changes.
    connect(this, &QScrollBar::valueChanged, source, &QScrollBar::setValue);
    follow();
}

void OverlayScrollBar::follow() {
    if (m_source.isNull()) {
        return;
    }
    setRange(m_source->minimum(), m_source->maximum());
    setPageStep(m_source->pageStep());
    setSingleStep(m_source->singleStep());
    setValue(m_source->value());
    setVisible(maximum() > minimum());
}

void OverlayScrollBar::place(const QRect& bounds) {
    follow();
    // QRect::right() is left + width - 1, so bounds from 0 and 300 wide put the bar at 290.
    setGeometry(bounds.right() + 1 - thickness, bounds.top(), thickness, bounds.height());
    raise();
}
