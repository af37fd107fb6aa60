/*
 * Draws and operates a button with a symbol and a title whose selected look can be shown in part.
 * Selection is held twice: setChoiceSelected sets the state that assistive technologies read, and
 * setSelection sets how strongly the look is painted, so the look can move gradually while the
 * state changes at once. The owner has to set both. Clicks come from the mouse inside the rounded
 * shape, from an activation key or from an accessibility press.
 */
#include "Views/Records/DateInspectorChoiceButton.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

// The symbol's name is kept as a pointer, not copied, so the text has to outlive the button, as a
// string literal does.
DateInspectorChoiceButton::DateInspectorChoiceButton(const char* title, const char* symbol, QWidget* parent)
    : KeyboardFocusButton(parent), m_title(title, 11, CalendarHomeTypography::Weight::medium), m_symbol(symbol) {
    // Tab reaches the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void DateInspectorChoiceButton::setTint(const QColor& tint, double opacity) {
    if (tint == m_tint && opacity == m_opacity) {
        return;
    }
    m_tint = tint;
    m_opacity = opacity;
    update();
}

// No repaint is asked for, since painting does not read this flag. The early return keeps an
// unchanged state from being announced again.
void DateInspectorChoiceButton::setChoiceSelected(bool selected) {
    if (m_isSelected == selected) {
        return;
    }
    m_isSelected = selected;
    announceSelectionChange(this);
}

void DateInspectorChoiceButton::setSelection(double selection) {
    m_selection = selection;
    update();
}

QString DateInspectorChoiceButton::accessibleValue() const {
    return QString::fromUtf8(m_isSelected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected);
}

void DateInspectorChoiceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF bounds(rect());
    const QPainterPath shape = [&] {
        QPainterPath path;
        path.addRoundedRect(bounds, 8, 8);
        return path;
    }();
    painter.fillPath(shape, CalendarHomeStyle::withOpacity(m_tint, 0.14 * m_selection));
    QPainterPath border;
    // The outline is drawn half a point inside the edge, so its 1-point stroke stays within the
    // button; the radius shrinks by the same half, from 8 to 7.5.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.setPen(QPen(CalendarHomeStyle::withOpacity(m_tint, 0.4 * m_selection), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    const QColor selected = CalendarHomeStyle::color("#494650");
    const QColor plain = CalendarHomeStyle::color("#6E6974");
    // Each channel is mixed by the selection: red runs from 110 to 73, so at 0.5 it is about 92.
    const QColor foreground =
        QColor::fromRgbF(static_cast<float>(plain.redF() + (selected.redF() - plain.redF()) * m_selection),
                         static_cast<float>(plain.greenF() + (selected.greenF() - plain.greenF()) * m_selection),
                         static_cast<float>(plain.blueF() + (selected.blueF() - plain.blueF()) * m_selection));
    const double symbolWidth = 12;
    // Symbol, gap and title are centred as one group: a title 43 wide makes 60, which starts 30
    // left of the centre.
    const double total = symbolWidth + 5 + m_title.width();
    const double left = bounds.center().x() - total / 2;
    SymbolPainter::draw(painter, m_symbol, QRectF(left, bounds.center().y() - 6, symbolWidth, 12), foreground, 12,
                        SymbolPainter::Weight::medium);
    m_title.draw(painter, QRectF(left + symbolWidth + 5, bounds.top(), m_title.width(), bounds.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, foreground);
    if (showsKeyboardFocus()) {
        strokeInside(painter, bounds, 8, 2, CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.8));
    }
}

void DateInspectorChoiceButton::keyPressEvent(QKeyEvent* event) {
    // Repeats from a held key go to the base class, so holding the key clicks once.
    if (isActivationKey(*event) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The corners outside the rounded shape do not count as the button.
bool DateInspectorChoiceButton::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    return shape.contains(QPointF(position));
}
