#include "Views/Widgets/TransparentScrollArea.h"

#include "Views/Widgets/OverlayScrollBar.h"

#include <QApplication>
#include <QScrollBar>

TransparentScrollArea::TransparentScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Its content takes the focus; the area itself is no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar keeps the range and takes the wheel, but never takes room from the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_bar = new OverlayScrollBar(verticalScrollBar(), this);
}

void TransparentScrollArea::setContent(QWidget* content) {
    setWidget(content);
    content->setAutoFillBackground(false);
}

void TransparentScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_bar->place(rect());
}

bool TransparentScrollArea::focusNextPrevChild(bool next) {
    // A focused control that hides or is disabled hands the focus on through here: the person moved nothing, and
    // the content stays where it is.
    if (const QWidget* from = QApplication::focusWidget();
        from != nullptr && (!from->isVisible() || !from->isEnabled())) {
        return QWidget::focusNextPrevChild(next);
    }
    return QScrollArea::focusNextPrevChild(next);
}
