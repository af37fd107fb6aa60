/*
 * Declares the summary column, whose setLegend rebuilds the rows and whose layout follows both its
 * own size and the scroll viewport's.
 */
#pragma once

#include "Presentation/Sharing/ShareMonthImage.h"
#include "Views/Widgets/AccessibleWidget.h"

#include <QRectF>
#include <vector>

class FontTextLabel;
class StyledButton;
class StyledTextLabel;
class TransparentScrollArea;

namespace ShareMonthPreviewParts {

class LegendRow;

// The month's count of activities, their legend in a scroll area and the Save PNG button.
class Summary : public AccessibleWidget {
public:
    explicit Summary(QWidget* parent);

    StyledButton* saveButton() const { return m_save; }
    void setLegend(const std::vector<VisibleShareLegendEntry>& legend);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    // Needs the viewport's current size, so relayout calls it after placing the scroll area.
    void layOutLegend();

    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_count;
    StyledTextLabel* m_unit;
    // Set by relayout, filled by paintEvent.
    QRectF m_rule;
    TransparentScrollArea* m_scroll;
    QWidget* m_legend;
    FontTextLabel* m_empty;
    // In legend order; setLegend deletes and replaces them, so no row pointer outlives the next
    // call.
    std::vector<LegendRow*> m_rows;
    StyledButton* m_save;
};

} // namespace ShareMonthPreviewParts
