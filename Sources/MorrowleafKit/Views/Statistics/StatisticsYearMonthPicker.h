#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"

#include <QWidget>
#include <array>
#include <cstdint>

class ApplicationRuntime;
class FontTextLabel;
class StyledButton;

// The statistics month picker's panel, 360 × 338 on both pages: a header with the previous and next arrows around
// the Choose year button (month page) or the twenty years' range (year page), the grid of twelve months or twenty
// years, and Today. It draws the runtime's picker and calls the runtime's picker actions; the only thing it keeps
// is which cell has keyboard focus. Escape closes it.
class StatisticsYearMonthPicker : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int panelWidth = 360;
    static constexpr int panelHeight = 338;
    static constexpr int headerHeight = 56;
    static constexpr int gridHeight = 236;
    static constexpr int todayHeight = 44;

    explicit StatisticsYearMonthPicker(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(panelWidth, panelHeight); }

    // Keyboard focus on the selected cell of the page shown, else its first month (month page) or first supported
    // year (year page).
    void focusSelection();

    StyledButton* previousButton() const { return m_previous; }
    StyledButton* nextButton() const { return m_next; }
    StyledButton* chooseYearButton() const { return m_chooseYear; }
    StyledButton* todayButton() const { return m_today; }
    StyledButton* monthCell(int month) const { return m_months[static_cast<std::size_t>(month - 1)]; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    // Tells a reader the year the month page now shows.
    void announceYear();

    ApplicationRuntime& m_runtime;
    StyledButton* m_previous;
    StyledButton* m_next;
    StyledButton* m_chooseYear;
    FontTextLabel* m_yearRange;
    std::array<StyledButton*, 12> m_months{};
    std::array<StyledButton*, 20> m_years{};
    // The year each year cell stands for.
    std::array<std::int64_t, 20> m_yearValues{};
    StyledButton* m_today;
    bool m_showsYears = false;
    bool m_isYearNewsPending = false;
};
