/*
 * Works out, paints and describes one day of the month grid. setDay stores the day with its size
 * and flags, and the static layout turns them into rectangles that the painting and the accessible
 * parts both use. Changes of day, focus or lift end in changeAppearance, which marks the kept
 * picture stale and emits appearanceChanged; paintCard then redraws that picture before copying it
 * to the caller's painter. The widget's own paintEvent draws nothing, so a card appears only where
 * paintCard is called. m_lift, from 0 to 1, drives the hover look: offset, shadow and background.
 */
#include "Views/Shell/CalendarDayCell.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Pictures/KeptPicture.h"
#include "Views/Shell/CalendarActivityLine.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StyledText.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr double cellHorizontalPadding = 16;
constexpr double columnGap = 6;
constexpr double maximumGridWidth = 160;

// In these helpers s is the result of sizeFactor, from 0 for a low cell to 1 for a high one, so
// this padding runs from 8 to 16.
double topPadding(double s) {
    return 8 + 8 * s;
}
double bottomPadding(double s) {
    return 16 + 4 * s;
}
double badgeSide(double s) {
    return 22 + 10 * s;
}
double minimumSpaceAboveBars(double s, bool isFullScreen) {
    return isFullScreen ? 6 : 4 + 8 * s;
}
double rowGap(double s, bool isFullScreen) {
    return isFullScreen ? 4 : 3 + 3 * s;
}
// The mark counts only when all three of its texts are present. The painting and the accessible
// parts read those optionals unchecked, relying on layout to set its overflow rectangle only when
// this holds.
bool hasOverflowMark(const VisibleCalendarDay& day) {
    return day.overflowLabel && day.overflowAccessibilityLabel && day.overflowAccessibilityIdentifier;
}

} // namespace

CalendarDayCell::CalendarDayCell(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_liftAnimation.setDuration(80);
    m_liftAnimation.setEasingCurve(QEasingCurve::OutQuad);
    // Each step of the animation makes the kept picture stale, since the offset, the shadow and
    // the background all depend on m_lift.
    connect(&m_liftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_lift = value.toDouble();
        changeAppearance();
    });
}

// Takes the whole state of the cell at once and does the costly work only for what differs. The
// names, the focus policy and the announcement depend on the day alone; the picture also depends
// on the size and the flags.
void CalendarDayCell::setDay(VisibleCalendarDay day, QSizeF cellSize, bool isFullScreen, bool isSelected,
                             std::optional<bool> reduceMotion) {
    const bool isNewDay = !m_hasDay || !(m_day == day);
    // Read before m_day is overwritten, to compare with the new day below. A cell without a day
    // yet counts as not inert.
    const bool wasInert = m_hasDay && isAccessiblyInert();
    const bool changed = isNewDay || m_cellSize != cellSize || m_isFullScreen != isFullScreen ||
                         m_isSelected != isSelected || m_reduceMotion != reduceMotion;
    if (isNewDay) {
        m_day = std::move(day);
        m_hasDay = true;
    }
    m_cellSize = cellSize;
    m_isFullScreen = isFullScreen;
    m_isSelected = isSelected;
    m_reduceMotion = reduceMotion;
    if (isNewDay) {
        // Names and descriptions are spelled out again only for a new day: a reload sets all 42 days.
        setObjectName(QString::fromStdString(m_day.accessibilityIdentifier));
        setAccessibleNameIfChanged(this, spokenLabel());
        setAccessibleDescriptionIfChanged(this, recordedDescription());
        // Only the openable days of the shown month take keyboard focus.
        setFocusPolicy(kind() == Kind::openable ? Qt::TabFocus : Qt::NoFocus);
        if (wasInert != isAccessiblyInert()) {
            QAccessible::State availability;
            // The flag is set the same way in both directions: it tells which state has changed,
            // not its new value.
            availability.disabled = true;
            announceAccessibleStateChange(this, availability);
        }
    }
    // Runs even when nothing else changed, and after the day is stored: a hovered cell whose new
    // day cannot be opened has to sink back.
    updateLift();
    if (changed) {
        changeAppearance();
    }
}

// The month is tested first, so a day of a neighbouring month is adjacent whether or not it can be
// opened, and future means a day of the shown month that cannot.
CalendarDayCell::Kind CalendarDayCell::kind() const {
    if (!m_day.isInSelectedMonth) {
        return Kind::adjacent;
    }
    return m_day.canOpenDateInspector ? Kind::openable : Kind::future;
}

// Tests canOpenDateInspector and not kind, so an adjacent day that can be opened lifts too.
bool CalendarDayCell::isLifted() const {
    return m_isHovered && isEnabled() && m_day.canOpenDateInspector;
}

bool CalendarDayCell::isMotionReduced() const {
    return SystemAccessibilitySettings::isMotionReduced(m_reduceMotion);
}

// Maps the cell's height to 0 at 70 or less and 1 at 126 or more, linearly between: 98 gives 28 /
// 56 = 0.5.
double CalendarDayCell::sizeFactor(double cellHeight) {
    return std::clamp((cellHeight - 70) / 56, 0.0, 1.0);
}

// Shares the height left by the badge, the paddings and the gaps among the rows, then holds it
// between 4 and 8, or 10 in full screen. Six items in a cell 70 high make 3 rows: (70 - 8 - 16 -
// 22 - 4 - 3 * 2) / 3 is about 4.67. At least one row is assumed, so a day without items does not
// divide by zero.
double CalendarDayCell::barHeight(const VisibleCalendarDay& day, double cellHeight, bool isFullScreen) {
    const double s = sizeFactor(cellHeight);
    const auto shown = static_cast<int>(day.activityLines.size()) + (hasOverflowMark(day) ? 1 : 0);
    const int rows = std::max(1, (shown + 1) / 2);
    const double raw = (cellHeight - topPadding(s) - bottomPadding(s) - badgeSide(s) -
                        minimumSpaceAboveBars(s, isFullScreen) - rowGap(s, isFullScreen) * (rows - 1)) /
                       rows;
    return std::min(std::max(raw, 4.0), isFullScreen ? 10.0 : 8.0);
}

// Depends on its arguments alone and gives rectangles relative to the cell, already moved by
// verticalOffset. The floor of 4 in barHeight can make the content taller than the cell, which is
// why that case is handled here.
CalendarDayCell::Layout CalendarDayCell::layout(const VisibleCalendarDay& day, double width, double cellHeight,
                                                bool isFullScreen, double verticalOffset) {
    const double s = sizeFactor(cellHeight);
    Layout layout;
    layout.card = QRectF(0, verticalOffset, width, cellHeight);
    layout.barHeight = barHeight(day, cellHeight, isFullScreen);

    const bool overflow = hasOverflowMark(day);
    const int items = static_cast<int>(day.activityLines.size()) + (overflow ? 1 : 0);
    // A lone bar takes the full grid width, except in full screen. This agrees with the two
    // columns barHeight assumes, because one item makes one row either way.
    layout.columns = day.activityLines.size() == 1 && !overflow && !isFullScreen ? 1 : 2;
    const int rows = items == 0 ? 0 : (items + layout.columns - 1) / layout.columns;
    const double gap = rowGap(s, isFullScreen);
    const double gridHeight = rows == 0 ? 0 : rows * layout.barHeight + (rows - 1) * gap;
    const double minimumSpace = items == 0 ? 0 : minimumSpaceAboveBars(s, isFullScreen);

    // The column fills the card; when its content is taller, the content is centred on the card and cut.
    const double natural = topPadding(s) + badgeSide(s) + minimumSpace + gridHeight + bottomPadding(s);
    // Content of 80 in a cell of 70 moves up by 5, so 5 is lost at the top and 5 at the bottom.
    // The cut itself is made by the clip in paintCardShapes.
    const double overflowShift = natural > cellHeight ? (cellHeight - natural) / 2 : 0;
    const double top = verticalOffset + overflowShift;
    layout.badge = QRectF(cellHorizontalPadding, top + topPadding(s), badgeSide(s), badgeSide(s));
    if (items == 0) {
        return layout;
    }

    const double contentWidth = std::max(0.0, width - 2 * cellHorizontalPadding);
    // A card 200 wide has 168 inside its padding; the grid stops at 160 and is centred from x =
    // 20, and two columns get (160 - 6) / 2 = 77 each.
    const double gridWidth = std::min(maximumGridWidth, contentWidth);
    const double gridLeft = cellHorizontalPadding + (contentWidth - gridWidth) / 2;
    const double columnWidth = std::max(0.0, (gridWidth - columnGap * (layout.columns - 1)) / layout.columns);
    // Bars normally stand on the bottom padding, so spare height falls between them and the badge.
    // Content that is too tall has no spare height and follows the badge directly.
    const double gridTop = natural > cellHeight ? layout.badge.bottom() + minimumSpace
                                                : verticalOffset + cellHeight - bottomPadding(s) - gridHeight;
    // Fills row by row, from left to right, with the overflow mark as the last item. lineTracks
    // thus has one entry for each activity line, in the same order, and callers use one index for
    // both.
    for (int item = 0; item < items; ++item) {
        const int column = item % layout.columns;
        const int row = item / layout.columns;
        const QRectF rect(gridLeft + column * (columnWidth + columnGap), gridTop + row * (layout.barHeight + gap),
                          columnWidth, layout.barHeight);
        if (item < static_cast<int>(day.activityLines.size())) {
            layout.lineTracks.push_back(rect);
        } else {
            layout.overflow = rect;
        }
    }
    return layout;
}

// Raises the card by up to 2 points. With reduced motion it stays in place, while the shadow and
// the background still answer to the lift.
double CalendarDayCell::liftOffset() const {
    return isMotionReduced() ? 0 : -2 * m_lift;
}

CalendarDayCell::Layout CalendarDayCell::layout() const {
    return layout(m_day, m_cellSize.width(), m_cellSize.height(), m_isFullScreen, liftOffset());
}

// The first match wins: selection, then focus, then the month. The lift therefore brightens only a
// card of the shown month that is neither selected nor focused, from 0.8 to full opacity.
QColor CalendarDayCell::cardBackground() const {
    if (m_isSelected) {
        return CalendarHomeStyle::selectedDay();
    }
    if (isFocusedCell()) {
        return CalendarHomeStyle::withOpacity(CalendarHomeStyle::selectedDay(), 0.5);
    }
    if (m_day.isInSelectedMonth) {
        return CalendarHomeStyle::color("#FFFFFF", 0.8 + 0.2 * m_lift);
    }
    return CalendarHomeStyle::mutedSurface();
}

QString CalendarDayCell::spokenLabel() const {
    QString label =
        QString::fromUtf8(AccessibilityLabels::datePrefix) + QString::fromStdString(m_day.accessibilityLabel);
    if (kind() == Kind::adjacent) {
        label += QString::fromUtf8(AccessibilityLabels::adjacentMonthSuffix);
    }
    if (m_day.isToday) {
        label += QString::fromUtf8(AccessibilityLabels::todaySuffix);
    }
    return label;
}

// The room the kept picture leaves around the cell for its shadow. It is larger below because both
// card shadows are shifted downwards, by 8 and by 6; a wider shadow needs wider margins here or it
// is cut off.
QMargins CalendarDayCell::shadowReach() {
    return {24, 24, 24, 32};
}

// Only marks the picture; drawing waits for the next paintCard. Whatever alters the card's look
// has to come through here, or the old picture stays in use.
void CalendarDayCell::changeAppearance() {
    m_isCardStale = true;
    Q_EMIT appearanceChanged();
}

// Expects a painter in the coordinates of the cell's parent, since the card is placed at
// geometry().topLeft().
void CalendarDayCell::paintCard(QPainter& painter) const {
    // A card is a few dozen antialiased shapes and texts; repaints of the page (a layer closing, the blur behind one)
    // draw the picture of the card kept since it last changed.
    const qreal ratio = devicePixelRatioF();
    // A ratio of 1 or 2 uses the kept picture; one such as 1.25 draws the shapes directly on each
    // call.
    if (ratio != std::floor(ratio)) {
        // A picture would not meet the device's pixels.
        paintCardShapes(painter, geometry().topLeft());
        return;
    }
    // The card's exact size may pass the cell's whole points by a fraction.
    const QMargins reach = m_isSelected || m_lift > 0 ? shadowReach() : QMargins(2, 2, 2, 2);
    // The area is relative to the cell and starts at negative coordinates. A selected cell of 100
    // by 90 gives 148 by 146 from (-24, -24), or 296 by 292 pixels at a ratio of 2.
    const QRect area = QRect(QPoint(), geometry().size()).marginsAdded(reach);
    const QSize pixels = area.size() * ratio;
    if (m_isCardStale || m_card.size() != pixels || m_card.devicePixelRatio() != ratio) {
        // Drawn again into the same memory when the size holds.
        if (m_card.size() != pixels) {
            m_card = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        // Set before the painter is opened, so that the shapes can be drawn in points and not in
        // pixels.
        m_card.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels and a reused one the previous card, so both must be
        // cleared first.
        m_card.fill(Qt::transparent);
        QPainter cardPainter(&m_card);
        // Moves the cell's corner in by the margin, so the shadow to its left and above it lands
        // inside the picture. The drawImage below shifts the picture back by the same amount.
        paintCardShapes(cardPainter, -area.topLeft());
        m_isCardStale = false;
    }
    painter.drawImage(geometry().topLeft() + area.topLeft(), m_card);
}

// Draws the card with its cell's corner at origin, for the kept picture and for direct drawing
// alike. The order matters: shadow, background, clip, then the content.
void CalendarDayCell::paintCardShapes(QPainter& painter, QPoint origin) const {
    const double s = sizeFactor(m_cellSize.height());
    const Layout parts = layout();
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const double cornerRadius = 16 + 4 * s;
    const QPainterPath card = roundedRectanglePath(parts.card, cornerRadius);
    if (m_isSelected) {
        DropShadow::paint(painter, card, CalendarHomeStyle::color("#766BB1", 0.18), 14, QPointF(0, 8));
    } else if (m_lift > 0) {
        DropShadow::paint(painter, card, CalendarHomeStyle::color("#3B3949", 0.07 * m_lift), 12, QPointF(0, 6));
    }
    // The grid repeats a few cards of one size.
    const QColor background = cardBackground();
    // The drawing below uses only the colour and the corner radius besides its rectangle; anything
    // more it came to depend on would have to join this key.
    const QByteArray look = QByteArray::number(background.rgba()) + ' ' + QByteArray::number(cornerRadius);
    KeptPicture::draw(painter, parts.card, look, [&](QPainter& shapes, const QRectF& place) {
        shapes.fillPath(roundedRectanglePath(place, cornerRadius), background);
    });
    // Set only after the shadow, which lies outside the card and would be cut away. It trims
    // content taller than the cell, and the restore at the end lifts it again.
    painter.setClipRect(parts.card);

    // The badge.
    const bool isToday = m_day.isToday;
    const bool isMarked = m_isSelected || isFocusedCell();
    // Today's badge wins over the selected or focused one, so a selected today keeps its own
    // colour and shows the selection through the card.
    if (isToday) {
        QPainterPath circle;
        circle.addEllipse(parts.badge);
        DropShadow::paint(painter, circle, CalendarHomeStyle::withOpacity(CalendarHomeStyle::today(), 0.28), 6,
                          QPointF(0, 5));
        painter.fillPath(circle, CalendarHomeStyle::today());
        strokeInside(painter, parts.badge, parts.badge.width() / 2, 1, CalendarHomeStyle::today());
    } else if (isMarked) {
        QPainterPath circle;
        circle.addEllipse(parts.badge);
        painter.fillPath(circle, CalendarHomeStyle::accent());
    }
    QColor numberColor = Qt::white;
    if (!isToday && !isMarked) {
        numberColor = CalendarHomeStyle::color(m_day.isInSelectedMonth ? "#41414B" : "#B3B0B2");
    }
    StyledText(std::to_string(m_day.date.day), 14, CalendarHomeTypography::Weight::semibold)
        .draw(painter, parts.badge, Qt::AlignCenter, numberColor);

    // The bars and the mark.
    for (std::size_t index = 0; index < parts.lineTracks.size(); ++index) {
        CalendarActivityLine{m_day.activityLines[index], parts.barHeight}.paint(painter, parts.lineTracks[index]);
    }
    if (parts.overflow) {
        StyledText(*m_day.overflowLabel, 10, CalendarHomeTypography::Weight::semibold)
            .draw(painter, *parts.overflow, Qt::AlignCenter, CalendarHomeStyle::color("#777181"));
    }
    painter.restore();
}

// With the day's label "May 4", a line labelled "May 4, Reading" is recorded as "Reading"; a label
// without that prefix is kept whole. The parts are joined with semicolons because the labels may
// contain commas.
QString CalendarDayCell::recordedDescription() const {
    // Each line's label starts with the day's own, which the name already says.
    const QString dayPrefix = QString::fromStdString(m_day.accessibilityLabel) + QStringLiteral(", ");
    QStringList recorded;
    for (const VisibleActivityLine& line : m_day.activityLines) {
        QString label = QString::fromStdString(line.accessibilityLabel);
        if (label.startsWith(dayPrefix)) {
            label.remove(0, dayPrefix.size());
        }
        recorded.append(label);
    }
    if (m_day.overflowAccessibilityLabel && m_day.hiddenActivityLineCount > 0) {
        recorded.append(QString::fromStdString(*m_day.overflowAccessibilityLabel));
    }
    return recorded.join(QStringLiteral("; "));
}

// Describes the painted bars and the mark, which are not widgets of their own. The places come
// from the same layout as the painting, the current lift included, and each bar reports its solid
// part and not the whole track.
std::vector<AccessibilityPaintedContent> CalendarDayCell::accessiblePaintedParts() const {
    std::vector<AccessibilityPaintedContent> parts;
    const Layout places = layout();
    for (std::size_t index = 0; index < places.lineTracks.size(); ++index) {
        const VisibleActivityLine& line = m_day.activityLines[index];
        parts.push_back({QAccessible::Graphic,
                         QString::fromStdString(line.accessibilityIdentifier),
                         QString::fromStdString(line.accessibilityLabel),
                         {},
                         {},
                         CalendarActivityLine{line, places.barHeight}.barRect(places.lineTracks[index])});
    }
    if (places.overflow) {
        parts.push_back({QAccessible::StaticText,
                         QString::fromStdString(*m_day.overflowAccessibilityIdentifier),
                         QString::fromStdString(*m_day.overflowAccessibilityLabel),
                         QString::fromStdString(*m_day.overflowLabel),
                         {},
                         *places.overflow});
    }
    return parts;
}

void CalendarDayCell::paintEvent(QPaintEvent*) {
    // The month view draws the card.
}

void CalendarDayCell::enterEvent(QEnterEvent* event) {
    m_isHovered = true;
    updateLift();
    QAbstractButton::enterEvent(event);
}

void CalendarDayCell::leaveEvent(QEvent* event) {
    m_isHovered = false;
    updateLift();
    QAbstractButton::leaveEvent(event);
}

void CalendarDayCell::keyPressEvent(QKeyEvent* event) {
    // Return opens the day as Space does.
    if (isActivationKey(*event) && !event->isAutoRepeat() && kind() != Kind::future) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Focus changes the background and the badge, so the kept picture has to be drawn again; losing it
// does the same below.
void CalendarDayCell::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    changeAppearance();
}

void CalendarDayCell::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    changeAppearance();
}

void CalendarDayCell::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // isLifted depends on isEnabled, and a cell can be disabled under a resting pointer, without
    // any enter or leave event.
    if (event->type() == QEvent::EnabledChange) {
        updateLift();
    }
}

// Keeps the mouse from pressing a future day, as keyPressEvent does for the activation keys.
// Adjacent days stay clickable.
bool CalendarDayCell::hitButton(const QPoint& position) const {
    return kind() != Kind::future && rect().contains(position);
}

// Brings m_lift to where isLifted wants it. An animation already heading there is left alone, so
// repeated calls from setDay do not restart it.
void CalendarDayCell::updateLift() {
    const double target = isLifted() ? 1 : 0;
    if (m_liftAnimation.state() == QAbstractAnimation::Running && m_liftAnimation.endValue().toDouble() == target) {
        return;
    }
    // Stopped before the comparison: an animation that has not yet moved m_lift would otherwise go
    // on towards the old target.
    m_liftAnimation.stop();
    if (m_lift == target) {
        return;
    }
    // With reduced motion or in a hidden cell the lift jumps straight to its end value.
    if (isMotionReduced() || !isVisible()) {
        m_lift = target;
        changeAppearance();
        return;
    }
    // Starts from the current lift and not from the far end: a pointer that leaves at 0.4 lets the
    // card sink from 0.4 without a jump.
    m_liftAnimation.setStartValue(m_lift);
    m_liftAnimation.setEndValue(target);
    m_liftAnimation.start();
}
