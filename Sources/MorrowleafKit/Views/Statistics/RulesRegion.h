#pragma once

#include "Presentation/Statistics/StatisticsValues.h"

#include <QWidget>
#include <array>

class FontTextLabel;
class StyledTextLabel;

namespace StatisticsViewParts {

// The nine counting rules on a muted panel.
class RulesRegion : public QWidget {
public:
    explicit RulesRegion(QWidget* parent);

    void setMode(StatisticsMode mode);
    // Places the rules for `width` and gives the height.
    int layOut(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Rule {
        StyledTextLabel* title = nullptr;
        FontTextLabel* detail = nullptr;
    };
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_heading;
    std::array<Rule, 9> m_rules{};
};

} // namespace StatisticsViewParts
