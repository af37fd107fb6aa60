#include "Views/Statistics/RulesRegion.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QPainter>
#include <string>
#include <utility>

namespace StatisticsViewParts {

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr double rulesPadding = 24;
constexpr double rulesSpacing = 18;
constexpr double ruleSpacing = 5;
constexpr double rulesCornerRadius = 28;

} // namespace

RulesRegion::RulesRegion(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::statisticsRulesRegion));
    m_eyebrow = new StyledTextLabel(CalendarHomeStyle::color("#8B8793"), this);
    m_eyebrow->setText("HOW IT'S COUNTED", 11, Weight::semibold, 1.4);
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_heading = new StyledTextLabel(CalendarHomeStyle::ink(), this);
    m_heading->setText("How it works", 24, Weight::bold, -1.2);
    for (auto& rule : m_rules) {
        rule.title = new StyledTextLabel(CalendarHomeStyle::color("#44434D"), this);
        rule.detail = new FontTextLabel(FontTextLabel::styledFont(13, Weight::regular),
                                        CalendarHomeStyle::color("#77747D"), this);
        rule.detail->setWrapping(true, 4);
        rule.detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    setMode(StatisticsMode::monthly);
}

void RulesRegion::setMode(StatisticsMode mode) {
    const bool monthly = mode == StatisticsMode::monthly;
    const std::array<std::pair<std::string, const char*>, 9> texts{{
        {"Days recorded", "Dates with a record in the selected period, counting each date only once."},
        {"Recording rate",
         "Total recorded activity days divided by total eligible tracking days, including ended activities."},
        {"Most consistent activity",
         "The activity with the highest recording rate. Ties favor a longer tracking history."},
        {"Tracking start", "An activity starts counting on the day it is created. Clearing history restarts "
                           "tracking from the day it is cleared."},
        {"Tracking end", "A deleted activity stops counting on its deletion date."},
        {"Tracking days", monthly ? "Days are counted within the selected month, from tracking start through "
                                    "today or tracking end. Both the first and last day count."
                                  : "Days are counted from tracking start through today or tracking end. Both the "
                                    "first and last day count."},
        {std::string(label(mode)), "Partial and complete records each count as one recorded day."},
        {"By completion", "Partial records count as 0.5; complete records count as 1."},
        {"Partial days", "Days with partial records are shown separately."},
    }};
    for (std::size_t index = 0; index < texts.size(); ++index) {
        m_rules[index].title->setText(texts[index].first, 14, Weight::semibold);
        m_rules[index].detail->setText(QString::fromUtf8(texts[index].second));
    }
}

int RulesRegion::layOut(int width) {
    const int left = static_cast<int>(rulesPadding);
    const int inner = width - 2 * left;
    int top = static_cast<int>(rulesPadding);
    const auto place = [&](QWidget* widget, int height, double spacing) {
        widget->setGeometry(left, top, inner, height);
        top += height + static_cast<int>(spacing);
    };
    place(m_eyebrow, m_eyebrow->sizeHint().height(), rulesSpacing);
    place(m_heading, m_heading->sizeHint().height(), rulesSpacing);
    for (std::size_t index = 0; index < m_rules.size(); ++index) {
        place(m_rules[index].title, m_rules[index].title->sizeHint().height(), ruleSpacing);
        place(m_rules[index].detail, m_rules[index].detail->heightForWidth(inner),
              index + 1 < m_rules.size() ? rulesSpacing : 0);
    }
    return top + static_cast<int>(rulesPadding);
}

void RulesRegion::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectanglePath(QRectF(rect()), rulesCornerRadius), CalendarHomeStyle::mutedSurface());
}

} // namespace StatisticsViewParts
