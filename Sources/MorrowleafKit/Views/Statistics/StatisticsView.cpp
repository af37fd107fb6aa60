#include "Views/Statistics/StatisticsView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Statistics/HeadingLabel.h"
#include "Views/Statistics/ListRegion.h"
#include "Views/Statistics/RulesRegion.h"
#include "Views/Statistics/StatisticsMonthSelector.h"
#include "Views/Statistics/SummaryCard.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeBackground.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/PlainUnringedButtonStyle.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <string>

using Weight = CalendarHomeTypography::Weight;
using namespace StatisticsViewParts;

namespace {

// The content column.
constexpr int columnTopPadding = 28;
constexpr int columnSidePadding = 36;
constexpr int columnMaximumWidth = 1280;
constexpr int sectionSpacing = 24;
constexpr int lowerSpacing = 28;
constexpr int listMinimumWidth = 360;

// The mode region.
constexpr int modeRegionSpacing = 20;
constexpr int titleToControls = 16;
constexpr int titleBlockSpacing = 8;
constexpr int backSpacing = 6;
constexpr int controlsSpacing = 12;
constexpr int modeGroupPadding = 4;
constexpr int modeButtonPadding = 16;
constexpr int modeButtonHeight = 36;
constexpr double modeGroupCornerRadius = 12;

// The summary cards.
constexpr int cardSpacing = 16;
constexpr int cardHeight = 152;

int ceiling(double value) {
    return static_cast<int>(std::ceil(value));
}

} // namespace

StatisticsView::StatisticsView(ApplicationRuntime& runtime, QWidget* parent) : QWidget(parent), m_runtime(runtime) {
    setObjectName(qText(AccessibilityIdentifiers::statisticsRoot));
    setAccessibleName(qText(AccessibilityLabels::statistics));

    m_scroll = new TransparentScrollArea(this);
    m_scroll->setObjectName(qText(AccessibilityIdentifiers::statisticsScroll));

    m_column = new QWidget();
    m_scroll->setContent(m_column);
    // The column follows the viewport's width.
    m_scroll->viewport()->installEventFilter(this);

    // The mode region: back, title and controls.
    m_modeRegion = new QWidget(m_column);
    m_modeRegion->setObjectName(qText(AccessibilityIdentifiers::statisticsModeRegion));
    m_back = new StyledButton(std::make_shared<PlainUnringedButtonStyle>(), m_modeRegion);
    m_back->setLabelColor(CalendarHomeStyle::color("#777480"));
    applicationPointingCursor(m_back);
    connect(m_back, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.dismissStatistics(); }); });
    m_eyebrow = new StyledTextLabel(CalendarHomeStyle::color("#827BA0"), m_modeRegion);
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_heading = new HeadingLabel(m_modeRegion);
    m_heading->setObjectName(qText(AccessibilityIdentifiers::statisticsHeading));
    m_heading->setColor(CalendarHomeStyle::ink());

    m_controls = new QWidget(m_modeRegion);
    m_controls->setObjectName(qText(AccessibilityIdentifiers::statisticsControls));
    m_selector = new StatisticsMonthSelector(runtime, this, m_controls);
    // The mode buttons' track.
    auto* modeGroup = new AccessibleWidget(QAccessible::Grouping, m_controls);
    modeGroup->setPaint([](QPainter& painter, const QRectF& bounds) {
        painter.fillPath(roundedRectanglePath(bounds, modeGroupCornerRadius), CalendarHomeStyle::pageSwitcherSurface());
    });
    m_modeGroup = modeGroup;
    m_modeGroup->setAccessibleName(qText(AccessibilityLabels::statisticsRange));
    for (std::size_t index = 0; index < allStatisticsModes.size(); ++index) {
        const StatisticsMode mode = allStatisticsModes[index];
        auto* button =
            new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), m_modeGroup, StyledButton::Kind::choice);
        button->setAccessibleLabel(qText(label(mode)), QString());
        applicationPointingCursor(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, mode] { RuntimeAction::perform([this, mode] { m_runtime.selectStatisticsMode(mode); }); });
        m_modeButtons[index] = button;
    }

    // The summary cards.
    m_summary = new QWidget(m_column);
    m_summary->setObjectName(qText(AccessibilityIdentifiers::statisticsSummary));
    m_cards = {
        new SummaryCard(SummaryCard::Kind::days, "Days recorded", "#E9E6FB", "#4F496D", m_summary),
        new SummaryCard(SummaryCard::Kind::rate, "Recording rate", "#E4F0E8", "#47705D", m_summary),
        new SummaryCard(SummaryCard::Kind::activity, "Most consistent activity", "#FFFFFF", "#4B4852", m_summary)};

    m_list = new ListRegion(m_column);
    m_rules = new RulesRegion(m_column);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_selector->placePopover(); });

    connect(&m_runtime, &ApplicationRuntime::recordingSnapshotChanged, this, [this] {
        ++m_snapshotGeneration;
        refresh();
    });
    for (auto signal :
         {&ApplicationRuntime::isStatisticsPresentedChanged, &ApplicationRuntime::selectedStatisticsModeChanged,
          &ApplicationRuntime::selectedStatisticsMonthChanged, &ApplicationRuntime::todayChanged}) {
        connect(&m_runtime, signal, this, &StatisticsView::refresh);
    }
    connect(&m_runtime, &ApplicationRuntime::statisticsOriginChanged, this, &StatisticsView::refreshReturnLabel);
    connect(&m_runtime, &ApplicationRuntime::selectedPageChanged, this, &StatisticsView::refreshReturnLabel);
    refreshReturnLabel();
    refreshMode(m_runtime.selectedStatisticsMode());
    refresh();
}

void StatisticsView::refreshReturnLabel() {
    const std::string label = m_runtime.statisticsReturnLabel();
    const StyledText text(label, 14, Weight::regular);
    m_back->setAccessibleLabel(qText(label));
    m_back->setLabel([text](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        const QRectF chevron(rect.left(), rect.top(), 12 * 0.36, rect.height());
        SymbolPainter::draw(painter, "chevron.left", chevron, color, 12, SymbolPainter::Weight::medium);
        text.draw(painter, QRectF(chevron.right() + backSpacing, rect.top(), text.width(), rect.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, color);
    });
    m_back->resize(ceiling(12 * 0.36 + backSpacing + text.width()) + 2, ceiling(text.height()) + 4);
    relayout();
}

void StatisticsView::refreshMode(StatisticsMode mode) {
    const bool monthly = mode == StatisticsMode::monthly;
    m_eyebrow->setText(monthly ? "MONTHLY RECAP" : "ALL-TIME RHYTHM", 11, Weight::semibold, 1.76);
    m_selector->setVisible(monthly);
    for (std::size_t index = 0; index < allStatisticsModes.size(); ++index) {
        const bool selected = allStatisticsModes[index] == mode;
        StyledButton* button = m_modeButtons[index];
        button->setButtonStyle(std::make_shared<CalendarHomeButtonStyle>(selected));
        button->setSelectedTrait(selected);
        button->setAccessibleValue(qText(selected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected));
        const StyledText text(label(allStatisticsModes[index]), 14, Weight::medium);
        button->setLabelText(text);
        button->setLabelColor(selected ? CalendarHomeStyle::accent() : CalendarHomeStyle::color("#7C7984"));
        button->setFixedSize(ceiling(text.width()) + 2 * modeButtonPadding, modeButtonHeight);
    }
    m_rules->setMode(mode);
}

void StatisticsView::refresh() {
    // Nothing is read while the page is away; it catches up when it is presented again.
    if (!m_runtime.isStatisticsPresented()) {
        return;
    }
    const Inputs inputs{m_runtime.selectedStatisticsMode(), m_runtime.selectedStatisticsMonth(),
                        m_runtime.dateFreshness().currentDate(), m_snapshotGeneration};
    if (m_shownInputs == inputs) {
        return;
    }
    const StatisticsMode mode = inputs.mode;
    const bool modeChanged = !m_shownInputs || m_shownInputs->mode != mode;
    m_shownInputs = inputs;

    if (modeChanged) {
        refreshMode(mode);
    }
    const std::vector<VisibleStatisticsRow> rows =
        mode == StatisticsMode::monthly ? m_runtime.monthlyStatisticsRows() : m_runtime.lifetimeStatisticsRows();
    const VisibleStatisticsSummary summary = m_runtime.statisticsSummary();
    for (SummaryCard* card : m_cards) {
        card->setSummary(summary);
    }
    m_list->setCaption(mode == StatisticsMode::monthly
                           ? m_runtime.localizedMonthTitle(m_runtime.selectedStatisticsMonth())
                           : std::string("Entire tracking history"));
    if (!m_shownRows || *m_shownRows != rows || modeChanged) {
        m_list->setRows(rows, mode);
        m_shownRows = rows;
        ++m_rowBuildCount;
    }
    relayout();
}

int StatisticsView::layOutModeRegion(int width) {
    const bool compact = isCompact(this->width());

    // The controls keep their own size at the right.
    int x = 0;
    if (m_selector->isVisibleTo(m_controls)) {
        m_selector->move(0, 0);
        x = m_selector->width() + controlsSpacing;
    }
    int groupWidth = modeGroupPadding;
    for (StyledButton* button : m_modeButtons) {
        button->move(groupWidth, modeGroupPadding);
        groupWidth += button->width();
    }
    groupWidth += modeGroupPadding;
    const int groupHeight = modeButtonHeight + 2 * modeGroupPadding;
    const int controlsHeight = std::max(groupHeight, StatisticsMonthSelector::selectorHeight);
    m_modeGroup->setGeometry(x, (controlsHeight - groupHeight) / 2, groupWidth, groupHeight);
    if (m_selector->isVisibleTo(m_controls)) {
        m_selector->move(0, (controlsHeight - m_selector->height()) / 2);
    }
    const int controlsWidth = x + groupWidth;

    m_back->move(0, 0);
    const int titleTop = m_back->height() + modeRegionSpacing;
    const int titleWidth = std::max(0, width - titleToControls - controlsWidth);
    const QSize eyebrow = m_eyebrow->sizeHint();
    m_eyebrow->setGeometry(0, titleTop, std::min(eyebrow.width(), titleWidth), eyebrow.height());
    const double headingSize = compact ? 28 : 34;
    m_heading->fit(m_runtime.statisticsHeading(), headingSize, titleWidth);
    const int headingTop = titleTop + eyebrow.height() + titleBlockSpacing;
    const int headingHeight = std::max(m_heading->frameHeight(), m_heading->sizeHint().height());
    m_heading->setGeometry(0, headingTop, titleWidth, headingHeight);
    const int bottom = std::max(headingTop + headingHeight, titleTop + controlsHeight);
    // Bottoms aligned: the controls end where the title block does.
    m_controls->setGeometry(width - controlsWidth, bottom - controlsHeight, controlsWidth, controlsHeight);
    return bottom;
}

void StatisticsView::relayout() {
    if (m_isLayingOut) {
        return;
    }
    m_isLayingOut = true;
    m_scroll->setGeometry(rect());
    const bool compact = isCompact(width());
    // Lays the column out for a viewport of this width and answers its height.
    const auto layOutColumn = [this, compact](int viewportWidth) {
        const int columnWidth = std::min(viewportWidth, columnMaximumWidth);
        const int left = (viewportWidth - columnWidth) / 2 + columnSidePadding;
        const int inner = std::max(0, columnWidth - 2 * columnSidePadding);

        int top = columnTopPadding;
        const int modeHeight = layOutModeRegion(inner);
        m_modeRegion->setGeometry(left, top, inner, modeHeight);
        top += modeHeight + sectionSpacing;

        const int cardWidth = (inner - 2 * cardSpacing) / 3;
        for (std::size_t index = 0; index < m_cards.size(); ++index) {
            const int cardLeft = static_cast<int>(index) * (cardWidth + cardSpacing);
            const int width = index + 1 < m_cards.size() ? cardWidth : inner - cardLeft;
            m_cards[index]->setGeometry(cardLeft, 0, width, cardHeight);
        }
        m_summary->setGeometry(left, top, inner, cardHeight);
        top += cardHeight + sectionSpacing;

        const int rulesWidth = compact ? 248 : 280;
        const int listWidth = std::max(listMinimumWidth, inner - lowerSpacing - rulesWidth);
        const int listHeight = m_list->layOut(listWidth);
        m_list->setGeometry(left, top, listWidth, listHeight);
        const int rulesHeight = m_rules->layOut(rulesWidth);
        m_rules->setGeometry(left + listWidth + lowerSpacing, top, rulesWidth, rulesHeight);
        top += std::max(listHeight, rulesHeight) + columnTopPadding;

        const QSize size(std::max(viewportWidth, left + listWidth + lowerSpacing + rulesWidth + columnSidePadding),
                         top);
        if (m_column->size() != size) {
            m_column->resize(size);
        }
        return top;
    };
    // The slim bar lies over the column and takes no width from it, so the column shows in its final place whether
    // the page scrolls or not.
    layOutColumn(m_scroll->width());
    m_selector->placePopover();
    m_isLayingOut = false;
}

void StatisticsView::resizeEvent(QResizeEvent*) {
    relayout();
}

bool StatisticsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !m_isLayingOut) {
        relayout();
    }
    return false;
}

void StatisticsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CalendarHomeBackground::paint(painter, QRectF(rect()));
}
