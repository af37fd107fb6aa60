#pragma once

#include <QScrollArea>

class OverlayScrollBar;

// The scroll area of a page or panel: no frame, no sideways scrolling and nothing filled, so the surface behind it
// shows through, and the slim overlay bar for scrolling up and down. The content scrolls to the control that Tab
// moves the focus to, but not to where Qt moves the focus because its control hid or was disabled.
class TransparentScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit TransparentScrollArea(QWidget* parent = nullptr);

    // Takes `content` as the scrolled widget, keeping it transparent (the area turns its filling on).
    void setContent(QWidget* content);
    OverlayScrollBar* overlayBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    OverlayScrollBar* m_bar;
};
