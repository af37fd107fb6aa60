#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/CalendarDate.h"
#include "Presentation/Statistics/StatisticsValues.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ApplicationRuntime;
class StatisticsMonthSelector;
class StyledButton;
class StyledTextLabel;

namespace StatisticsViewParts {
class HeadingLabel;
class SummaryCard;
class ListRegion;
class RulesRegion;
} // namespace StatisticsViewParts

// The statistics page, shown in place of the primary page while statistics are presented; it is the one element
// "statistics-root", labelled "Statistics". Over the page background lies its one scroll area, whose column holds
// the back button, the title with the month selector and the range buttons, three summary cards, and the rows of the
// activities beside the counting rules. The month picker hangs below its selector over the scroll area.
//
// It reads the runtime's statistics whenever the range, the month, the records, today or where the page was opened
// from change, only while the page is presented; rows are rebuilt only when they change, so scrolling repaints them
// and nothing more.
class StatisticsView : public QWidget {
    Q_OBJECT

public:
    // Narrower pages take the smaller heading and rules panel.
    static constexpr double compactWidthLimit = 1100;
    static bool isCompact(double width) { return width < compactWidthLimit; }

    explicit StatisticsView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    StyledButton* backButton() const { return m_back; }
    StatisticsMonthSelector* monthSelector() const { return m_selector; }
    // How often the rows were built since the page was made.
    int rowBuildCount() const { return m_rowBuildCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the shown figures were read from; a read that would give the same is skipped.
    struct Inputs {
        StatisticsMode mode = StatisticsMode::monthly;
        YearMonth month;
        CalendarDate today;
        std::uint64_t snapshotGeneration = 0;
        bool operator==(const Inputs&) const = default;
    };

    void refresh();
    void refreshReturnLabel();
    void refreshMode(StatisticsMode mode);
    void relayout();
    int layOutModeRegion(int width);

    ApplicationRuntime& m_runtime;
    std::uint64_t m_snapshotGeneration = 0;
    std::optional<Inputs> m_shownInputs;
    std::optional<std::vector<VisibleStatisticsRow>> m_shownRows;
    int m_rowBuildCount = 0;
    bool m_isLayingOut = false;

    TransparentScrollArea* m_scroll;
    QWidget* m_column;

    QWidget* m_modeRegion;
    StyledButton* m_back;
    StyledTextLabel* m_eyebrow;
    StatisticsViewParts::HeadingLabel* m_heading;
    QWidget* m_controls;
    StatisticsMonthSelector* m_selector;
    QWidget* m_modeGroup;
    std::array<StyledButton*, 2> m_modeButtons{};

    QWidget* m_summary;
    std::array<StatisticsViewParts::SummaryCard*, 3> m_cards{};

    StatisticsViewParts::ListRegion* m_list;
    StatisticsViewParts::RulesRegion* m_rules;
};
