/*
 * Builds the statistics month picker once, with the cells of both pages in fixed places, and then
 * redraws it from whatever picker state the runtime returns. Clicks do not touch the cells: they
 * go to the runtime as actions, its change signals call refresh, and refresh reads the state anew,
 * so the runtime stays the one source of what is shown. A page change has a strict order: show the
 * new controls, move the focus to one of them, then hide the old ones. News of a changed year
 * waits for the event loop, so that it speaks of the settled state.
 */
#include "Views/Statistics/StatisticsYearMonthPicker.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StatisticsPickerButtonStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double gridPadding = 14;
constexpr double gridSpacing = 8;
// Three of these cells and two gaps make 316 + 2 × 8 = 332, the panel's 360 less 14 of padding on
// each side. Four rows make 4 × 46 + 3 × 8 = 208, which with the padding above and below fills
// gridHeight, 236.
constexpr double monthCellWidth = 316.0 / 3;
constexpr double monthCellHeight = 46;
// Four cells and three gaps make 4 × 77 + 3 × 8 = 332, the same width as the month grid, so both
// pages share their left and right edges. A change of width or spacing must keep both sums equal.
constexpr double yearCellWidth = 77;
constexpr double yearCellHeight = 34;
constexpr int arrowSide = 32;
constexpr int chooseYearHeight = 32;
constexpr double chooseYearPadding = 8;
constexpr double cellCornerRadius = 12;

std::shared_ptr<StatisticsPickerButtonStyle> cellStyle(bool isSelected, double cornerRadius = cellCornerRadius) {
    return std::make_shared<StatisticsPickerButtonStyle>(isSelected, cornerRadius);
}

StyledButton* makeButton(QWidget* parent, double cornerRadius = cellCornerRadius,
                         StyledButton::Kind kind = StyledButton::Kind::action) {
    // The parent owns the button. It starts unselected; refresh later gives the month and year
    // cells a new style whenever it draws them.
    auto* button = new StyledButton(cellStyle(false, cornerRadius), parent, kind);
    applicationPointingCursor(button);
    return button;
}

// A cell's label in the callout font: white and semibold when selected.
StyledButton::Label cellLabel(const QString& text, bool isSelected) {
    const QFont font = fontFor(systemFont(12, isSelected ? QFont::DemiBold : QFont::Normal), text);
    const QColor color = isSelected ? QColor(Qt::white) : CalendarHomeStyle::color("#56535D");
    // The text, font and colour are captured by value because the button paints long after this
    // function has returned. The button's own label colour is ignored, since here the selection
    // decides the colour.
    return [text, font, color](QPainter& painter, const QRectF& rect, const QColor&, const ButtonState&) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignCenter, text);
    };
}

// Places a cell by its index, row by row, below the header and its one-pixel separator, with the
// grid centred in the panel. Month index 5 of 3 columns is row 1, column 2: its left edge is 14 +
// 2 × (105.33 + 8) ≈ 240.67 and its top 56 + 1 + 14 + 54 = 125.
QRectF cellFrame(int index, int columns, double width, double height) {
    const int row = index / columns;
    const int column = index % columns;
    const double gridWidth = columns * width + (columns - 1) * gridSpacing;
    const double left = (StatisticsYearMonthPicker::panelWidth - gridWidth) / 2;
    return QRectF(left + column * (width + gridSpacing),
                  StatisticsYearMonthPicker::headerHeight + 1 + gridPadding + row * (height + gridSpacing), width,
                  height);
}

} // namespace

StatisticsYearMonthPicker::StatisticsYearMonthPicker(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    setObjectName(qText(AccessibilityIdentifiers::statisticsMonthPicker));
    setAccessibleName(qText(AccessibilityLabels::statisticsMonthPicker));
    setFixedSize(panelWidth, panelHeight);

    const int arrowTop = (headerHeight - arrowSide) / 2;
    m_previous = makeButton(this);
    m_previous->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerPrevious));
    m_previous->setGeometry(14, arrowTop, arrowSide, arrowSide);
    m_next = makeButton(this);
    m_next->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerNext));
    m_next->setGeometry(panelWidth - 14 - arrowSide, arrowTop, arrowSide, arrowSide);
    // Both arrows send a step of -1 or 1 on either page; whether that moves a year or a block of
    // years is left to the runtime. The symbol is a string literal, so the label may keep the bare
    // pointer.
    for (auto [button, symbol, step] :
         {std::tuple{m_previous, "chevron.left.2", -1}, std::tuple{m_next, "chevron.right.2", 1}}) {
        button->setLabelColor(CalendarHomeStyle::accent());
        button->setLabel([symbol](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
            SymbolPainter::draw(painter, symbol, rect, color, 13, SymbolPainter::Weight::medium);
        });
        connect(button, &QAbstractButton::clicked, this,
                [this, step] { RuntimeAction::perform([this, step] { m_runtime.moveStatisticsPicker(step); }); });
    }

    m_chooseYear = makeButton(this);
    m_chooseYear->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerChooseYear));
    m_chooseYear->setAccessibleLabel(qText(AccessibilityLabels::chooseYear),
                                     qText(AccessibilityLabels::chooseYearHelp));
    m_chooseYear->setLabelColor(CalendarHomeStyle::accent());
    connect(m_chooseYear, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.showStatisticsPickerYears(); }); });

    m_yearRange = new FontTextLabel(this);
    m_yearRange->setFont(systemFont(15, QFont::DemiBold));
    m_yearRange->setColor(CalendarHomeStyle::color("#000000", 0.85));
    m_yearRange->setAlignment(Qt::AlignCenter);
    m_yearRange->setAccessibleRole(QAccessible::Heading);
    // The years shown and, on the month page, the year: the arrows keep the focus, and a reader hears the new ones
    // (the year's news once the change is done: announceYear).
    setAccessiblyLive(m_yearRange, true);

    for (int index = 0; index < 12; ++index) {
        const int month = index + 1;
        auto* cell = makeButton(this, cellCornerRadius, StyledButton::Kind::choice);
        // Cell edges can be fractional; toAlignedRect rounds outwards to whole pixels, so the
        // first month, from 14 to 119.33, becomes 106 pixels wide.
        cell->setGeometry(cellFrame(index, 3, monthCellWidth, monthCellHeight).toAlignedRect());
        connect(cell, &QAbstractButton::clicked, this, [this, month] {
            // A month the runtime refuses leaves the picker as it is, without a message.
            RuntimeAction::perform([this, month] { m_runtime.selectStatisticsPickerMonth(month); });
        });
        m_months[static_cast<std::size_t>(index)] = cell;
    }
    for (int index = 0; index < 20; ++index) {
        auto* cell = makeButton(this, cellCornerRadius, StyledButton::Kind::choice);
        cell->setGeometry(cellFrame(index, 4, yearCellWidth, yearCellHeight).toAlignedRect());
        const auto slot = static_cast<std::size_t>(index);
        // The slot is captured, not the year: the same cell stands for another year after the
        // block moves, so m_yearValues is read when the action runs.
        connect(cell, &QAbstractButton::clicked, this, [this, slot] {
            RuntimeAction::perform([this, slot] { m_runtime.selectStatisticsPickerYear(m_yearValues[slot]); });
        });
        m_years[slot] = cell;
    }

    m_today = makeButton(this, 0);
    m_today->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerToday));
    m_today->setAccessibleLabel(qText(AccessibilityLabels::today), qText(AccessibilityLabels::pickerTodayHelp));
    m_today->setLabelColor(CalendarHomeStyle::accent());
    m_today->setLabelText(StyledText(AccessibilityLabels::today, 14, CalendarHomeTypography::Weight::medium));
    m_today->setGeometry(0, panelHeight - todayHeight, panelWidth, todayHeight);
    connect(m_today, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.selectTodayInStatisticsPicker(); }); });

    // Tab reads the header as drawn: Previous, Choose year, Next; then the cells and Today.
    std::vector<QWidget*> order{m_previous, m_chooseYear, m_next};
    // Both grids go into the order once, because Tab skips hidden widgets and refresh keeps one
    // grid hidden. The order need not be rebuilt when the page changes.
    order.insert(order.end(), m_months.begin(), m_months.end());
    order.insert(order.end(), m_years.begin(), m_years.end());
    order.push_back(m_today);
    KeyboardFocus::setOrder(order);

    // One action may change several of these, so refresh can run more than once for a single click
    // and has to give the same result when nothing new has happened.
    for (auto signal :
         {&ApplicationRuntime::statisticsPickerModeChanged, &ApplicationRuntime::statisticsPickerDisplayedYearChanged,
          &ApplicationRuntime::statisticsPickerYearBlockStartChanged,
          &ApplicationRuntime::selectedStatisticsMonthChanged, &ApplicationRuntime::todayChanged}) {
        connect(&m_runtime, signal, this, &StatisticsYearMonthPicker::refresh);
    }
    refresh();
}

void StatisticsYearMonthPicker::refresh() {
    const std::optional<VisibleStatisticsPicker> picker = m_runtime.statisticsPicker();
    // Without a picker there is nothing to draw, and the controls keep their last state.
    if (!picker) {
        return;
    }
    const bool showsYears = picker->mode == StatisticsPickerMode::year;
    const QString header = QString::fromStdString(picker->headerLabel);
    // What goes is hidden only once the focus has its new place: a focused control that hides hands the focus down
    // the Tab order, and a reader would hear every control it passes.
    std::vector<QWidget*> going;
    // Showing happens at once, hiding is put off to the end of refresh. The test is isHidden and
    // not isVisible because a child of a panel not yet shown is invisible without being hidden;
    // skipped here, it would appear together with the panel.
    const auto setShown = [&going](QWidget* widget, bool shown) {
        if (shown) {
            widget->show();
        } else if (!widget->isHidden()) {
            going.push_back(widget);
        }
    };

    m_previous->setEnabled(picker->canNavigatePrevious);
    m_next->setEnabled(picker->canNavigateNext);
    const QString previous =
        qText(showsYears ? AccessibilityLabels::previousYearBlock : AccessibilityLabels::previousYear);
    const QString next = qText(showsYears ? AccessibilityLabels::nextYearBlock : AccessibilityLabels::nextYear);
    m_previous->setAccessibleLabel(previous);
    m_next->setAccessibleLabel(next);

    setShown(m_chooseYear, !showsYears);
    setShown(m_yearRange, showsYears);
    if (showsYears) {
        m_yearRange->setText(header);
        m_yearRange->setGeometry(14 + arrowSide + 10, (headerHeight - chooseYearHeight) / 2,
                                 panelWidth - 2 * (14 + arrowSide + 10), chooseYearHeight);
    } else {
        const QFont font = fontFor(systemFont(15, QFont::DemiBold), header);
        // Refresh also runs for changes that leave the year alone, such as a newly selected month,
        // so a changed value is what counts as news. The value is set before announceYear, whose
        // delayed notice reads it back.
        if (m_chooseYear->accessibleValue() != header) {
            m_chooseYear->setAccessibleValue(header);
            // News only to a reader that has the picker already.
            if (isVisible()) {
                announceYear();
            }
        }
        m_chooseYear->setLabel(
            [header, font](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(rect, Qt::AlignCenter, header);
            });
        // Measured with the font that paints the label and rounded up, so the year is not cut off.
        // A text 40.3 wide gives 40.3 + 2 × 8 = 56.3, so 57, and the button starts at (360 - 57) /
        // 2 = 151.
        const int width =
            static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(header) + 2 * chooseYearPadding));
        m_chooseYear->setGeometry((panelWidth - width) / 2, (headerHeight - chooseYearHeight) / 2, width,
                                  chooseYearHeight);
    }

    for (std::size_t index = 0; index < m_months.size(); ++index) {
        StyledButton* cell = m_months[index];
        // A cell without a matching choice is hidden along with those of the other page, and
        // skipped below so that the choices are not read past their end.
        setShown(cell, !showsYears && index < picker->monthChoices.size());
        if (showsYears || index >= picker->monthChoices.size()) {
            continue;
        }
        const VisibleStatisticsPickerMonth& choice = picker->monthChoices[index];
        const QString label = QString::fromStdString(choice.accessibilityLabel);
        cell->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerMonthPrefix) + label);
        cell->setAccessibleLabel(label, qText(AccessibilityLabels::selectPrefix) + label);
        cell->setAccessibleValue(
            qText(choice.isSelected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected));
        cell->setSelectedTrait(choice.isSelected);
        cell->setButtonStyle(cellStyle(choice.isSelected));
        cell->setLabel(cellLabel(QString::fromStdString(choice.label), choice.isSelected));
    }
    for (std::size_t index = 0; index < m_years.size(); ++index) {
        StyledButton* cell = m_years[index];
        setShown(cell, showsYears && index < picker->yearChoices.size());
        if (!showsYears || index >= picker->yearChoices.size()) {
            continue;
        }
        const VisibleStatisticsPickerYear& choice = picker->yearChoices[index];
        const QString label = QString::fromStdString(choice.label);
        cell->setObjectName(qText(AccessibilityIdentifiers::statisticsPickerYearPrefix) + QString::number(choice.year));
        // A year out of range keeps its place in the grid but is disabled, and its help text tells
        // a reader why.
        cell->setAccessibleLabel(label, choice.isSupported ? qText(AccessibilityLabels::selectPrefix) + label
                                                           : qText(AccessibilityLabels::outsideSupportedRange));
        cell->setAccessibleValue(
            qText(choice.isSelected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected));
        cell->setSelectedTrait(choice.isSelected);
        cell->setEnabled(choice.isSupported);
        cell->setButtonStyle(cellStyle(choice.isSelected));
        cell->setLabel(cellLabel(label, choice.isSelected));
        // Must match the label just set, as the click handler takes the year from here.
        m_yearValues[index] = choice.year;
    }
    update();
    // Focus moves when the page changes, not on each refresh, so an arrow pressed repeatedly keeps
    // it. This has to follow the loops above, because a cell must be shown and enabled to take the
    // focus. As m_showsYears starts false, a first refresh on the month page leaves the focus
    // alone.
    if (showsYears != m_showsYears) {
        m_showsYears = showsYears;
        focusSelection();
    }
    for (QWidget* widget : going) {
        widget->hide();
    }
}

void StatisticsYearMonthPicker::announceYear() {
    // Several changes in one turn share one notice. If the year goes from 2023 to 2024 and on to
    // 2025 before the timer fires, just 2025 is announced, because the value is read when it
    // fires.
    if (m_isYearNewsPending) {
        return;
    }
    m_isYearNewsPending = true;
    // Once the change is done, and only while the picker stays: a month chosen closes it in the same turn, and a
    // notice shown as it goes is one a reader cannot read.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the test below, so that a notice dropped because the picker closed or
        // turned to the years does not hold back later ones.
        m_isYearNewsPending = false;
        if (m_runtime.isStatisticsPickerPresented() && !m_showsYears) {
            announce(m_chooseYear, m_chooseYear->accessibleValue());
        }
    });
}

// Reads the runtime's state itself, so it can be called apart from refresh, but the cells must
// already match that state: it focuses them by index. Each search ends at its first match, and a
// later one runs only if the target is still null.
void StatisticsYearMonthPicker::focusSelection() {
    const std::optional<VisibleStatisticsPicker> picker = m_runtime.statisticsPicker();
    if (!picker) {
        return;
    }
    StyledButton* target = nullptr;
    if (picker->mode == StatisticsPickerMode::year) {
        for (std::size_t index = 0; index < picker->yearChoices.size() && target == nullptr; ++index) {
            target = picker->yearChoices[index].isSelected ? m_years[index] : nullptr;
        }
        // Disabled widgets refuse the focus, so the fallback looks for a supported year and not
        // simply the first cell.
        for (std::size_t index = 0; index < picker->yearChoices.size() && target == nullptr; ++index) {
            target = picker->yearChoices[index].isSupported ? m_years[index] : nullptr;
        }
    } else {
        for (std::size_t index = 0; index < picker->monthChoices.size() && target == nullptr; ++index) {
            target = picker->monthChoices[index].isSelected ? m_months[index] : nullptr;
        }
        if (target == nullptr && !picker->monthChoices.empty()) {
            target = m_months.front();
        }
    }
    if (target != nullptr) {
        // Without a cell to take it, focus inside the panel is cleared; otherwise hiding the
        // focused control would pass it down the Tab order.
        target->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = focusWidget(); focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
}

void StatisticsYearMonthPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, headerHeight, panelWidth, 1), CalendarHomeStyle::separator());
    // Lies at 338 - 44 - 1 = 293, directly above Today. With the upper line at 56, the space
    // between them is 57 to 293, the 236 of gridHeight.
    painter.fillRect(QRectF(0, panelHeight - todayHeight - 1, panelWidth, 1), CalendarHomeStyle::separator());
}

// Keys that the focused button ignores travel up to the panel, so Escape works from the cells too.
// It is accepted here so that it does not also reach the widgets around the picker; other keys go
// on to QWidget.
void StatisticsYearMonthPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_runtime.dismissStatisticsPicker();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
