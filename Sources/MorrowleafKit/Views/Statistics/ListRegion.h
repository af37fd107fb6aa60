#pragma once

#include "Presentation/Statistics/StatisticsValues.h"

#include <QWidget>
#include <string>
#include <vector>

class StyledTextLabel;

namespace StatisticsViewParts {

class EmptyState;
class StatisticsRow;

// The list region: its header, then the rows with the divider before the first ended one, or the empty state. It
// draws the cards' backgrounds and shadows, which reach beyond the cards.
class ListRegion : public QWidget {
public:
    explicit ListRegion(QWidget* parent);

    void setCaption(const std::string& caption);
    void setRows(const std::vector<VisibleStatisticsRow>& rows, StatisticsMode mode);
    // Places the header and the rows for `width` and gives the height.
    int layOut(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledTextLabel* m_title;
    StyledTextLabel* m_caption;
    EmptyState* m_empty;
    std::vector<QWidget*> m_items;
    std::vector<StatisticsRow*> m_cards;
};

} // namespace StatisticsViewParts
