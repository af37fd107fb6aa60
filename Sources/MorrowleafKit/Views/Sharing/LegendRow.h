#pragma once

#include "Presentation/Sharing/ShareMonthImage.h"
#include "Views/Widgets/AccessibleWidget.h"

#include <QColor>

class FontTextLabel;
class StyledTextLabel;

namespace ShareMonthPreviewParts {

// One activity of the month's legend: its colour, name and, once deleted, "Ended"; one element.
class LegendRow : public AccessibleWidget {
public:
    LegendRow(const VisibleShareLegendEntry& entry, QWidget* parent);

    // Places the texts for `width` and gives the row's height.
    int layOut(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    FontTextLabel* m_name;
    StyledTextLabel* m_status = nullptr;
};

} // namespace ShareMonthPreviewParts
