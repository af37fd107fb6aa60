/*
 * Lays out and paints a column with the month's activity count, a scrolling legend and the Save
 * PNG button. setLegend replaces the texts and rows, then runs relayout, which stacks the heading
 * from the top, pins the button to the bottom and gives the scroll area what is left. layOutLegend
 * then sizes the rows to the viewport; it also runs alone when only the viewport is resized.
 * relayout leaves the separator's rectangle in m_rule for paintEvent to fill.
 */
#include "Views/Sharing/Summary.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Sharing/LegendRow.h"
#include "Views/Style/ApplicationPrimaryButtonStyle.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StyledText.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/OverlayScrollBar.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

namespace ShareMonthPreviewParts {

using Weight = CalendarHomeTypography::Weight;

// Between the legend's texts and the scroll bar over its edge.
constexpr int barGap = 4;

Summary::Summary(QWidget* parent) : AccessibleWidget(QAccessible::Grouping, parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::sharePreviewSummary));
    m_eyebrow = new StyledTextLabel(CalendarHomeStyle::color("#817C9A"), this);
    m_eyebrow->setText("THIS MONTH", 11, Weight::semibold, 1.65);
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_count = new StyledTextLabel(CalendarHomeStyle::color("#4C4960"), this);
    m_unit = new StyledTextLabel(CalendarHomeStyle::color("#777380"), this);

    m_scroll = new TransparentScrollArea(this);
    m_legend = new QWidget();
    m_scroll->setContent(m_legend);
    // The rows follow the viewport's width.
    m_scroll->viewport()->installEventFilter(this);
    m_empty = new FontTextLabel(FontTextLabel::styledFont(13, Weight::regular), CalendarHomeStyle::color("#777380"),
                                m_legend);
    m_empty->setText(QStringLiteral("No activity records this month"));
    m_empty->setWrapping(true);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_save = new StyledButton(std::make_shared<ApplicationPrimaryButtonStyle>(), this);
    m_save->setAccessibleLabel(QString::fromUtf8(AccessibilityLabels::saveImage));
    m_save->setLabelText(StyledText("Save PNG", 14, Weight::semibold));
    applicationPointingCursor(m_save);
}

// Rebuilds the rows from scratch on each call. An empty legend reads "0" and "activities recorded"
// and shows the m_empty text instead of rows; only a count of exactly 1 takes the singular.
void Summary::setLegend(const std::vector<VisibleShareLegendEntry>& legend) {
    const auto count = static_cast<std::int64_t>(legend.size());
    m_count->setText(std::to_string(count), 36, Weight::semibold, -2);
    m_unit->setText(count == 1 ? "activity recorded" : "activities recorded", 14, Weight::regular);
    for (LegendRow* row : m_rows) {
        // The rows are destroyed at once, not through deleteLater, so setLegend must not be called
        // from inside a row's own event handling.
        delete row;
    }
    m_rows.clear();
    for (const auto& entry : legend) {
        auto* row = new LegendRow(entry, m_legend);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
        m_rows.push_back(row);
    }
    m_empty->setVisible(legend.empty());
    relayout();
}

void Summary::resizeEvent(QResizeEvent*) {
    relayout();
}

// Returns false so that the viewport still handles its own resize after the rows have been laid
// out.
bool Summary::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        layOutLegend();
    }
    return false;
}

void Summary::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, CalendarHomeStyle::color("#EBE8FC", 0.8));
    gradient.setColorAt(1, CalendarHomeStyle::color("#E6F4EB", 0.8));
    painter.fillPath(roundedRectanglePath(bounds, 24), gradient);
    painter.fillRect(m_rule, CalendarHomeStyle::color("#FFFFFF", 0.7));
    // The button's shadow reaches beyond the button: drawn here, beneath it.
    ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_save->geometry()));
}

// Works downwards with top as the running position, then places the button from the bottom edge.
// At a width of 300 each part is 300 - 2 * 20 = 260 wide; a width under 40 gives 0 instead of a
// negative size.
void Summary::relayout() {
    const int padding = 20;
    const int inner = std::max(0, width() - 2 * padding);
    int top = padding;
    const auto place = [&](QWidget* widget, int height) {
        widget->setGeometry(padding, top, inner, height);
        top += height;
    };
    place(m_eyebrow, m_eyebrow->sizeHint().height());
    top += 16;
    place(m_count, m_count->sizeHint().height());
    place(m_unit, m_unit->sizeHint().height());
    top += 20;
    m_rule = QRectF(padding, top, inner, 1);
    top += 1 + 20;
    // Measured from the same text, size and weight as the label set in the constructor; change
    // both together or the button's height no longer matches its label.
    const int buttonHeight = static_cast<int>(std::ceil(StyledText("Save PNG", 14, Weight::semibold).height() +
                                                        2 * ApplicationPrimaryButtonStyle::verticalInset));
    const int buttonTop = height() - padding - buttonHeight;
    m_save->setGeometry(padding, buttonTop, inner, buttonHeight);
    // The legend ends 20 above the button. When the column is too short for that, the scroll area
    // shrinks to 0 while the button keeps its height.
    m_scroll->setGeometry(padding, top, inner, std::max(0, buttonTop - 20 - top));
    // Called directly because new rows can arrive without any change in the viewport's size, and
    // then no resize event would lay them out.
    layOutLegend();
    update();
}

// Places the rows, or the empty text, one below the other and resizes the legend to their total
// height.
void Summary::layOutLegend() {
    const int viewportWidth = m_scroll->viewport()->width();
    const auto layOut = [&](int legendWidth) {
        int legendHeight = 0;
        if (m_rows.empty()) {
            legendHeight = m_empty->heightForWidth(legendWidth);
            m_empty->setGeometry(0, 0, legendWidth, legendHeight);
        }
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            const int height = m_rows[index]->layOut(legendWidth);
            m_rows[index]->setGeometry(0, legendHeight, legendWidth, height);
            // The gap goes between rows and not after the last: three rows of 30 make 30 + 12 + 30
            // + 12 + 30 = 114.
            legendHeight += height + (index + 1 < m_rows.size() ? 12 : 0);
        }
        m_legend->resize(legendWidth, legendHeight);
        return legendHeight;
    };
    // A legend taller than its room scrolls, and the bar lies over its right edge: its texts keep clear of the bar.
    if (layOut(viewportWidth) > m_scroll->viewport()->height()) {
        // A second pass, since narrower rows may wrap and grow taller, which moves the rows below
        // them and changes the legend's height. The room is judged only by the full-width pass, so
        // the choice cannot flip back and forth.
        layOut(std::max(0, viewportWidth - OverlayScrollBar::thickness - barGap));
    }
}

} // namespace ShareMonthPreviewParts
