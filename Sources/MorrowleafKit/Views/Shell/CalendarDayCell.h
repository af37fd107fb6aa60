#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QAbstractButton>
#include <QImage>
#include <QMargins>
#include <QVariantAnimation>
#include <optional>
#include <vector>

class QPainter;

// One day of the month grid: a rounded card with the day-number badge at the top left and the day's activity bars
// (CalendarActivityLine) in one or two columns at the bottom, with a "+n" mark for the lines that did not fit.
// Everything scales with the cell height between 70 and 126 points; an openable day lifts under the pointer.
//
// The widget takes the presses, the keyboard focus and the hover, and is the day's accessibility element. The card
// itself is drawn by the month view, which paints all cards in order so that a card's shadow may fall beyond its
// cell.
class CalendarDayCell : public QAbstractButton, public AccessibleView {
    Q_OBJECT

public:
    // A day of the shown month that can be opened, a later day of it, or a day of a neighbouring month.
    enum class Kind { openable, future, adjacent };

    // Where everything lies in the cell's own coordinates.
    struct Layout {
        QRectF card;
        QRectF badge;
        // One per shown line: the full track; the bar is the track's left part.
        std::vector<QRectF> lineTracks;
        std::optional<QRectF> overflow;
        double barHeight = 0;
        int columns = 1;
    };

    explicit CalendarDayCell(QWidget* parent = nullptr);

    // `day` as presented for the window's state, in a cell of the grid's exact size (the widget itself covers whole
    // points); the selected flag comes from the month view.
    void setDay(VisibleCalendarDay day, QSizeF cellSize, bool isFullScreen, bool isSelected,
                std::optional<bool> reduceMotion);
    const VisibleCalendarDay& day() const { return m_day; }
    Kind kind() const;
    double cellHeight() const { return m_cellSize.height(); }
    QSizeF cellSize() const { return m_cellSize; }
    bool isFullScreen() const { return m_isFullScreen; }
    bool isSelected() const { return m_isSelected; }
    bool isFocusedCell() const { return hasFocus(); }
    bool isHovered() const { return m_isHovered; }
    // Hovered, enabled and openable.
    bool isLifted() const;
    bool isMotionReduced() const;

    // (cellHeight − 70) ÷ 56, limited to 0 to 1.
    static double sizeFactor(double cellHeight);
    // The height of every bar and of the "+n" mark.
    static double barHeight(const VisibleCalendarDay& day, double cellHeight, bool isFullScreen);
    static Layout layout(const VisibleCalendarDay& day, double width, double cellHeight, bool isFullScreen,
                         double verticalOffset = 0);
    Layout layout() const;
    QColor cardBackground() const;
    // "Date, " and the day's label, then ", adjacent month" and ", today" where they apply.
    QString spokenLabel() const;
    // What is recorded on the day: its lines' labels (without the day's own) and the "+n" mark's, in order.
    QString recordedDescription() const;

    // Draws the card where the cell lies in the painter's (the month view's) coordinates.
    void paintCard(QPainter& painter) const;
    // How far beyond the cell a card's shadow may fall.
    static QMargins shadowReach();

    // Every day is a button; a later day of the shown month opens nothing.
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    bool isAccessiblyPressable() const override { return kind() != Kind::future; }
    bool isAccessiblyInert() const override { return kind() == Kind::future; }
    void accessiblePress() override { click(); }
    bool ignoresAccessibleChildren() const override { return kind() == Kind::future; }
    std::vector<AccessibilityPaintedContent> accessiblePaintedParts() const override;

Q_SIGNALS:
    // The card's look changed: the month view repaints it.
    void appearanceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    // The card's look changed: its picture is drawn again at the next paint.
    void changeAppearance();
    // The card itself, with the cell's top left at `origin` in the painter's coordinates.
    void paintCardShapes(QPainter& painter, QPoint origin) const;
    void updateLift();
    double liftOffset() const;

    VisibleCalendarDay m_day;
    bool m_hasDay = false;
    QSizeF m_cellSize;
    bool m_isFullScreen = false;
    bool m_isSelected = false;
    std::optional<bool> m_reduceMotion;
    bool m_isHovered = false;
    // 0 at rest, 1 lifted; eases between the two.
    double m_lift = 0;
    QVariantAnimation m_liftAnimation;
    // The card as last drawn, with room for its shadow when it has one.
    mutable QImage m_card;
    mutable bool m_isCardStale = true;
};
