#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/CalendarDate.h"

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <array>
#include <optional>

class ApplicationRuntime;
class CalendarDayCell;
class StyledTextLabel;

// The month grid of the calendar page: the weekday names above six weeks of day cells as the runtime's month gives
// them, sized from the room the view has. A press on a day goes to the runtime. The view keeps the day drawn as
// highlighted (the last opened one, until the month changes) and gives keyboard focus back to a day when its date
// inspector closes.
class CalendarMonthView : public QWidget {
    Q_OBJECT

public:
    static constexpr double weekdayHeaderHeight = 16;
    static constexpr double headerSpacing = 12;
    static constexpr double minimumColumnWidth = 44;

    // Where the grid's parts lie for a view size, in the view's coordinates.
    struct Metrics {
        double inset = 0;
        double spacing = 0;
        double horizontalPadding = 0;
        double verticalPadding = 0;
        QRectF header;
        QRectF gridRegion;
        double columnWidth = 0;
        double cellHeight = 0;

        QRectF cell(int index) const;
    };
    static Metrics metrics(QSizeF size, bool isFullScreen);
    // Weekend columns (Saturday, Sunday) in rose, the others in grey.
    static QColor weekdayColor(int firstWeekday, int column);

    explicit CalendarMonthView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    void setFullScreen(bool isFullScreen);
    bool isFullScreen() const { return m_isFullScreen; }
    const std::optional<CalendarDate>& highlightedDate() const { return m_highlightedDate; }
    // The day whose cell holds keyboard focus.
    std::optional<CalendarDate> focusedDate() const;
    const std::array<CalendarDayCell*, 42>& cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    void relayout();
    void selectedCalendarDateChanged();
    void activate(CalendarDayCell* cell);
    // The cell with the keyboard focus, or the one its window gives the focus back to when it is active again.
    CalendarDayCell* focusHolder() const;
    void keepFocusOn(CalendarDayCell* holder, const CalendarDate& date);

    ApplicationRuntime& m_runtime;
    bool m_isFullScreen = false;
    std::optional<CalendarDate> m_highlightedDate;
    std::optional<CalendarDate> m_lastSelectedCalendarDate;
    std::array<StyledTextLabel*, 7> m_weekdays{};
    std::array<CalendarDayCell*, 42> m_cells{};
};
