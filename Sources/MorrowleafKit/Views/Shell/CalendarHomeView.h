#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Platform/DateFormatter.h"

#include <QUrl>
#include <QWidget>
#include <array>
#include <string>

class ApplicationRuntime;
class CalendarMonthView;
class PrimaryPageSwitcher;
class StyledButton;
class StyledTextLabel;
struct YearMonth;

// The calendar page: a top bar with the month's eyebrow and title on the left and, on the right, the page switcher
// and the seven actions (previous month, today, next month; statistics, share, settings, contact), above the month
// grid, which takes all the room below. Every press is one runtime call, or for contact the contact page.
class CalendarHomeView : public QWidget {
    Q_OBJECT

public:
    // The seven actions, left to right.
    enum class Action { previousMonth, today, nextMonth, statistics, shareImage, settings, contact };

    static const QUrl& contactWebsiteURL();

    static double topBarInset(double width);
    static double topBarHeight(double height, bool isFullScreen);
    // The English Gregorian month around the month's middle in capitals, and ", SOFTLY".
    static std::string monthEyebrow(const ApplicationRuntime& runtime, const YearMonth& month);

    CalendarHomeView(ApplicationRuntime& runtime, bool isFullScreen, QWidget* parent = nullptr);

    void setFullScreen(bool isFullScreen);
    bool isFullScreen() const { return m_isFullScreen; }
    CalendarMonthView* monthView() const { return m_monthView; }
    StyledButton* action(Action action) const { return m_actions[static_cast<std::size_t>(action)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void relayout();
    void perform(Action action);

    ApplicationRuntime& m_runtime;
    bool m_isFullScreen;
    QWidget* m_topBar;
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_title;
    PrimaryPageSwitcher* m_switcher;
    QWidget* m_actionGroup;
    std::array<StyledButton*, 7> m_actions{};
    CalendarMonthView* m_monthView;
};
