#pragma once

#include "Presentation/Statistics/StatisticsValues.h"
#include "Views/Widgets/AccessibleWidget.h"

#include <QColor>
#include <QRect>
#include <QRectF>

class FontTextLabel;
class StyledTextLabel;

namespace StatisticsViewParts {

// One activity's card: its colour, name, the Ended badge, its percentage, its bar and its counts. The card's own
// element is labelled with the whole row; its texts are elements of their own.
class StatisticsRow : public AccessibleWidget {
public:
    StatisticsRow(const VisibleStatisticsRow& row, StatisticsMode mode, QWidget* parent);

    // Places the texts for `width` and gives the card's height.
    int layOut(int width);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_color;
    bool m_isEnded;
    FontTextLabel* m_name;
    StyledTextLabel* m_badge = nullptr;
    StyledTextLabel* m_percentage;
    StyledTextLabel* m_recorded;
    StyledTextLabel* m_completion;
    StyledTextLabel* m_partial;
    QRect m_badgeFrame;
    QRectF m_dot;
    QRectF m_track;
};

} // namespace StatisticsViewParts
