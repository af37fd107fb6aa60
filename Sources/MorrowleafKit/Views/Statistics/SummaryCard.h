/*
 * Declares a self-painted card whose kind, title and colours are fixed at construction, while its
 * figures are replaced as a whole through setSummary.
 */
#pragma once

#include "Presentation/Statistics/StatisticsValues.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <string>
#include <string_view>

namespace StatisticsViewParts {

// One summary card: a title over its figure, one element labelled with both. Everything in it is drawn.
class SummaryCard : public QWidget, public AccessibleView {
public:
    // Decides the figure painted and the wording of the label; a new value needs a case in both
    // switches.
    enum class Kind { days, rate, activity };

    SummaryCard(Kind kind, std::string title, std::string_view fill, std::string_view ink, QWidget* parent);

    void setSummary(const VisibleStatisticsSummary& summary);
    std::string accessibilityLabel() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    // The figures are painted, not child widgets, so the card's own label has to carry them.
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintDays(QPainter& painter, const QRectF& inner, double top);
    void paintRate(QPainter& painter, const QRectF& inner, double top);
    void paintActivity(QPainter& painter, const QRectF& inner, double top);

    Kind m_kind;
    std::string m_title;
    QColor m_fill;
    QColor m_ink;
    VisibleStatisticsSummary m_summary;
    // The name's area at the last paint, in widget coordinates. Empty until an activity has been
    // painted.
    QRectF m_nameRect;
};

} // namespace StatisticsViewParts
