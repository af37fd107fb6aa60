#include "Views/Shell/CalendarMonthView.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Shell/CalendarDayCell.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QRect rounded(const QRectF& rect) {
    const int left = static_cast<int>(std::lround(rect.left()));
    const int top = static_cast<int>(std::lround(rect.top()));
    const int right = static_cast<int>(std::lround(rect.right()));
    const int bottom = static_cast<int>(std::lround(rect.bottom()));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace

QRectF CalendarMonthView::Metrics::cell(int index) const {
    const int column = index % 7;
    const int row = index / 7;
    return QRectF(gridRegion.left() + column * (columnWidth + spacing), gridRegion.top() + row * (cellHeight + spacing),
                  columnWidth, cellHeight);
}

CalendarMonthView::Metrics CalendarMonthView::metrics(QSizeF size, bool isFullScreen) {
    Metrics metrics;
    metrics.inset = isFullScreen ? 0 : 8;
    const double height = size.height() + 2 * metrics.inset;
    metrics.spacing = height < 700 ? 10 : 12;
    metrics.horizontalPadding = size.width() >= 1024 ? 36 : 28;
    metrics.verticalPadding = (height < 600 ? 18 : 28) - metrics.inset;
    const QRectF content(metrics.horizontalPadding, metrics.verticalPadding,
                         std::max(0.0, size.width() - 2 * metrics.horizontalPadding),
                         std::max(0.0, size.height() - 2 * metrics.verticalPadding));
    metrics.header = QRectF(content.left(), content.top(), content.width(), weekdayHeaderHeight);
    const double regionTop = metrics.header.bottom() + headerSpacing;
    metrics.gridRegion =
        QRectF(content.left(), regionTop, content.width(), std::max(0.0, content.bottom() - regionTop));
    metrics.columnWidth = std::max(minimumColumnWidth, (content.width() - 6 * metrics.spacing) / 7);
    metrics.cellHeight = std::max(0.0, (metrics.gridRegion.height() - 5 * metrics.spacing) / 6);
    // Columns wider than the content (a very narrow view) stay centred on it.
    const double gridWidth = 7 * metrics.columnWidth + 6 * metrics.spacing;
    metrics.gridRegion.moveLeft(content.center().x() - gridWidth / 2);
    metrics.gridRegion.setWidth(gridWidth);
    return metrics;
}

QColor CalendarMonthView::weekdayColor(int firstWeekday, int column) {
    const int weekday = (firstWeekday + column - 1) % 7;
    return CalendarHomeStyle::color(weekday == 0 || weekday == 6 ? "#B18F99" : "#8A8896");
}

CalendarMonthView::CalendarMonthView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_lastSelectedCalendarDate(runtime.selectedCalendarDate()) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::primaryContent));
    for (auto& weekday : m_weekdays) {
        weekday = new StyledTextLabel(this);
        weekday->setAlignment(Qt::AlignCenter);
    }
    for (auto& cell : m_cells) {
        cell = new CalendarDayCell(this);
        connect(cell, &CalendarDayCell::appearanceChanged, this,
                [this, cell] { QWidget::update(cell->geometry().marginsAdded(CalendarDayCell::shadowReach())); });
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { activate(cell); });
    }
    connect(&m_runtime, &ApplicationRuntime::selectedMonthChanged, this, [this] {
        m_highlightedDate.reset();
        reload();
    });
    connect(&m_runtime, &ApplicationRuntime::recordingSnapshotChanged, this, &CalendarMonthView::reload);
    connect(&m_runtime, &ApplicationRuntime::todayChanged, this, &CalendarMonthView::reload);
    connect(&m_runtime, &ApplicationRuntime::selectedCalendarDateChanged, this,
            &CalendarMonthView::selectedCalendarDateChanged);
    reload();
}

void CalendarMonthView::setFullScreen(bool isFullScreen) {
    if (m_isFullScreen != isFullScreen) {
        m_isFullScreen = isFullScreen;
        reload();
    }
}

std::optional<CalendarDate> CalendarMonthView::focusedDate() const {
    for (const CalendarDayCell* cell : m_cells) {
        if (cell->hasFocus()) {
            return cell->day().date;
        }
    }
    return std::nullopt;
}

void CalendarMonthView::selectedCalendarDateChanged() {
    const std::optional<CalendarDate> previous = m_lastSelectedCalendarDate;
    const std::optional<CalendarDate>& current = m_runtime.selectedCalendarDate();
    m_lastSelectedCalendarDate = current;
    if (current) {
        m_highlightedDate = current;
        reload();
        return;
    }
    if (previous && m_runtime.selectedPage() == PrimaryPage::calendar) {
        // After the layer above has gone and the page takes input again, and only while the calendar is still the
        // page shown: the action that closed the inspector may have gone on to another page (Go to Activities).
        QTimer::singleShot(0, this, [view = QPointer<CalendarMonthView>(this), date = *previous] {
            if (view.isNull() || view->m_runtime.selectedPage() != PrimaryPage::calendar || !view->isVisible()) {
                return;
            }
            for (CalendarDayCell* cell : view->m_cells) {
                if (cell->day().date == date && cell->focusPolicy() != Qt::NoFocus && cell->isEnabled()) {
                    cell->setFocus(Qt::OtherFocusReason);
                }
            }
        });
    }
}

void CalendarMonthView::activate(CalendarDayCell* cell) {
    const CalendarDate date = cell->day().date;
    RuntimeAction::perform([this, &date] { m_runtime.activateCalendarDate(date); });
}

void CalendarMonthView::reload() {
    VisibleCalendarMonth month = m_runtime.presentedCalendarMonth(m_isFullScreen);
    const int firstWeekday = static_cast<int>(m_runtime.configuration().firstWeekday);
    for (std::size_t column = 0; column < m_weekdays.size(); ++column) {
        StyledTextLabel* weekday = m_weekdays[column];
        const bool hasName = column < month.weekdayLabels.size();
        weekday->setText(hasName ? month.weekdayLabels[column] : std::string(), 12,
                         CalendarHomeTypography::Weight::medium);
        weekday->setAccessibleLabel(column < month.weekdayAccessibilityLabels.size()
                                        ? QString::fromStdString(month.weekdayAccessibilityLabels[column])
                                        : QString());
        weekday->setColor(weekdayColor(firstWeekday, static_cast<int>(column)));
    }
    const Metrics layout = metrics(QSizeF(size()), m_isFullScreen);
    const std::optional<bool> reduceMotion = m_runtime.configuration().reduceMotionOverride;
    CalendarDayCell* holder = focusHolder();
    const std::optional<CalendarDate> focused =
        holder != nullptr ? std::optional<CalendarDate>(holder->day().date) : std::nullopt;
    for (std::size_t index = 0; index < m_cells.size(); ++index) {
        CalendarDayCell* cell = m_cells[index];
        if (index >= month.days.size()) {
            cell->hide();
            continue;
        }
        VisibleCalendarDay& day = month.days[index];
        const bool isSelected = m_highlightedDate ? *m_highlightedDate == day.date : day.isToday;
        cell->setDay(std::move(day), QSizeF(layout.columnWidth, layout.cellHeight), m_isFullScreen, isSelected,
                     reduceMotion);
        cell->show();
    }
    if (focused) {
        keepFocusOn(holder, *focused);
    }
    relayout();
    QWidget::update();
}

CalendarDayCell* CalendarMonthView::focusHolder() const {
    // While the window is away, Qt keeps its focus widget and gives it the focus back on its return, whatever
    // that widget takes now.
    const QWidget* focused = window()->focusWidget();
    for (CalendarDayCell* cell : m_cells) {
        if (cell->hasFocus() || cell == focused) {
            return cell;
        }
    }
    return nullptr;
}

// Cells stand for whichever days their places show, so focus follows the date, not the place: to the cell that
// shows the focused date now, or away from the grid when no cell can take it (a day that turned later than today).
void CalendarMonthView::keepFocusOn(CalendarDayCell* holder, const CalendarDate& date) {
    CalendarDayCell* target = nullptr;
    for (CalendarDayCell* cell : m_cells) {
        if (cell->day().date == date && cell->focusPolicy() != Qt::NoFocus && cell->isVisibleTo(this)) {
            target = cell;
        }
    }
    if (holder == target) {
        return;
    }
    if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    } else {
        holder->clearFocus();
    }
}

void CalendarMonthView::relayout() {
    const Metrics layout = metrics(QSizeF(size()), m_isFullScreen);
    for (std::size_t column = 0; column < m_weekdays.size(); ++column) {
        const QRectF cell = layout.cell(static_cast<int>(column));
        m_weekdays[column]->setGeometry(
            rounded(QRectF(cell.left(), layout.header.top(), cell.width(), layout.header.height())));
    }
    for (std::size_t index = 0; index < m_cells.size(); ++index) {
        CalendarDayCell* cell = m_cells[index];
        cell->setGeometry(rounded(layout.cell(static_cast<int>(index))));
        const QSizeF cellSize(layout.columnWidth, layout.cellHeight);
        if (cell->cellSize() != cellSize) {
            cell->setDay(cell->day(), cellSize, m_isFullScreen, cell->isSelected(),
                         m_runtime.configuration().reduceMotionOverride);
        }
    }
}

void CalendarMonthView::resizeEvent(QResizeEvent*) {
    relayout();
}

void CalendarMonthView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    for (const CalendarDayCell* cell : m_cells) {
        if (cell->isVisible()) {
            cell->paintCard(painter);
        }
    }
}
