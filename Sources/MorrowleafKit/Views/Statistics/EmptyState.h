#pragma once

#include "Presentation/Statistics/StatisticsValues.h"

#include <QRectF>
#include <QWidget>
#include <string_view>

class FontTextLabel;

namespace StatisticsViewParts {

// The empty list: a symbol over a title and a description, centred.
class EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget* parent);

    void setMode(StatisticsMode mode);
    // Places the symbol and texts for `width` and gives the height.
    int layOut(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int symbolSide = 44;
    static constexpr int minimumHeight = 260;

    std::string_view m_symbol = "calendar.badge.minus";
    QRectF m_symbolFrame;
    FontTextLabel* m_title;
    FontTextLabel* m_description;
};

} // namespace StatisticsViewParts
