#include "Views/Statistics/StatisticsMonthSelector.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Statistics/StatisticsYearMonthPicker.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/SymbolPainter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr double selectorHorizontalPadding = 14;
constexpr double labelSpacing = 8;
constexpr double chevronSize = 11;
constexpr double selectorCornerRadius = 12;

// Room around the panel for its shadow, and the arrow's height above it.
constexpr int shadowMargin = 18;
constexpr int arrowHeight = 9;
constexpr double arrowHalfWidth = 11;
constexpr double panelCornerRadius = 10;
// How close the popover may come to the host's edges.
constexpr int edgeMargin = 8;

// The selector's look: a translucent white card with a thin border, dimmed while pressed.
class SelectorStyle : public ButtonStyle {
public:
    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState&) const override {
        painter.fillPath(roundedRectanglePath(bounds, selectorCornerRadius), CalendarHomeStyle::color("#FFFFFF", 0.65));
        strokeInside(painter, bounds, selectorCornerRadius, 1, CalendarHomeStyle::color("#DFDCE5"));
    }
    double opacity(const ButtonState& state) const override { return state.isPressed ? 0.7 : 1; }
};

// The popover around the picker: its shadow, its card and the arrow pointing up at the selector.
class PickerPopover : public QWidget {
public:
    explicit PickerPopover(QWidget* parent) : QWidget(parent) {
        resize(StatisticsYearMonthPicker::panelWidth + 2 * shadowMargin,
               StatisticsYearMonthPicker::panelHeight + arrowHeight + 2 * shadowMargin);
    }

    QRect panelRect() const {
        return QRect(shadowMargin, shadowMargin + arrowHeight, StatisticsYearMonthPicker::panelWidth,
                     StatisticsYearMonthPicker::panelHeight);
    }

    // Where the arrow's tip stands, across the popover.
    double arrowX = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel(panelRect());
        QPainterPath shape = roundedRectanglePath(panel, panelCornerRadius);
        const double tip = std::clamp(arrowX, panel.left() + panelCornerRadius + arrowHalfWidth,
                                      panel.right() - panelCornerRadius - arrowHalfWidth);
        QPainterPath arrow;
        arrow.moveTo(tip - arrowHalfWidth, panel.top() + 1);
        arrow.lineTo(tip, panel.top() - arrowHeight);
        arrow.lineTo(tip + arrowHalfWidth, panel.top() + 1);
        arrow.closeSubpath();
        shape = shape.united(arrow);
        DropShadow::paint(painter, shape, CalendarHomeStyle::color("#000000", 0.18), 16, QPointF(0, 6));
        painter.fillPath(shape, CalendarHomeStyle::color("#FFFEFD"));
        painter.setPen(QPen(CalendarHomeStyle::color("#000000", 0.08), 1));
        painter.drawPath(shape);
    }
};

} // namespace

StatisticsMonthSelector::StatisticsMonthSelector(ApplicationRuntime& runtime, QWidget* popoverHost, QWidget* parent)
    : StyledButton(std::make_shared<SelectorStyle>(), parent), m_runtime(runtime), m_host(popoverHost) {
    const QString label = QString::fromUtf8(AccessibilityLabels::chooseStatisticsMonth);
    setAccessibleLabel(label, label);
    setLabelColor(CalendarHomeStyle::color("#625D72"));
    applicationPointingCursor(this);
    connect(this, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.showStatisticsPicker(); }); });
    connect(&m_runtime, &ApplicationRuntime::selectedStatisticsMonthChanged, this, &StatisticsMonthSelector::refresh);
    connect(&m_runtime, &ApplicationRuntime::isStatisticsPickerPresentedChanged, this,
            &StatisticsMonthSelector::updatePopover);
    refresh();
    updatePopover();
}

StatisticsMonthSelector::~StatisticsMonthSelector() {
    QApplication::instance()->removeEventFilter(this);
    delete m_popover;
}

StatisticsYearMonthPicker* StatisticsMonthSelector::picker() const {
    return m_popover.isNull() ? nullptr : m_picker;
}

void StatisticsMonthSelector::refresh() {
    m_title = QString::fromStdString(m_runtime.localizedMonthTitle(m_runtime.selectedStatisticsMonth()));
    setAccessibleValue(m_title);
    const StyledText title(m_title.toStdString(), 14, CalendarHomeTypography::Weight::semibold);
    setLabel([title](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        const double chevronWidth = chevronSize * 0.66;
        const double left = rect.center().x() - (title.width() + labelSpacing + chevronWidth) / 2;
        title.draw(painter, QRectF(left, rect.top(), title.width(), rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   color);
        const QRectF chevron(left + title.width() + labelSpacing, rect.top(), chevronWidth, rect.height());
        SymbolPainter::draw(painter, "chevron.down", chevron, color, chevronSize, SymbolPainter::Weight::semibold);
    });
    setFixedSize(sizeHint());
    updateGeometry();
}

QSize StatisticsMonthSelector::sizeHint() const {
    const StyledText title(m_title.toStdString(), 14, CalendarHomeTypography::Weight::semibold);
    const double width =
        selectorHorizontalPadding + title.width() + labelSpacing + chevronSize * 0.66 + selectorHorizontalPadding;
    return QSize(static_cast<int>(std::ceil(width)), selectorHeight);
}

void StatisticsMonthSelector::updatePopover() {
    const bool presented = m_runtime.isStatisticsPickerPresented();
    if (!presented) {
        closePopover();
        return;
    }
    if (!m_popover.isNull() || m_host.isNull()) {
        return;
    }
    auto* popover = new PickerPopover(m_host);
    m_picker = new StatisticsYearMonthPicker(m_runtime, popover);
    m_picker->setGeometry(popover->panelRect());
    m_popover = popover;
    placePopover();
    popover->show();
    popover->raise();
    QApplication::instance()->installEventFilter(this);
    m_picker->focusSelection();
}

void StatisticsMonthSelector::closePopover() {
    QApplication::instance()->removeEventFilter(this);
    if (m_popover.isNull()) {
        return;
    }
    QWidget* popover = m_popover;
    // Focus inside the picker goes back to the selector that opened it.
    const QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused != nullptr && popover->isAncestorOf(focused);
    m_popover.clear();
    m_picker = nullptr;
    if (hadFocus && isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
    }
    // The press or key that closed it may still be on its way through it.
    popover->hide();
    popover->deleteLater();
}

void StatisticsMonthSelector::placePopover() {
    if (m_popover.isNull() || m_host.isNull()) {
        return;
    }
    auto* popover = static_cast<PickerPopover*>(m_popover.data());
    const QPoint anchor = mapTo(m_host, QPoint(width() / 2, height()));
    const int panelLeft =
        std::clamp(anchor.x() - StatisticsYearMonthPicker::panelWidth / 2, edgeMargin,
                   std::max(edgeMargin, m_host->width() - edgeMargin - StatisticsYearMonthPicker::panelWidth));
    popover->move(panelLeft - shadowMargin, anchor.y() - shadowMargin);
    popover->arrowX = anchor.x() - popover->x();
    popover->update();
}

bool StatisticsMonthSelector::eventFilter(QObject* watched, QEvent* event) {
    if (m_popover.isNull() || m_picker == nullptr) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window()) {
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_runtime.dismissStatisticsPicker();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // While it is open, Tab and Backtab go round the picker's own controls.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool backwards =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) != 0);
        if ((key->key() != Qt::Key_Tab && !backwards) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
            return false;
        }
        const std::vector<QWidget*> chain = KeyboardFocus::chain(m_picker);
        if (chain.empty()) {
            return true;
        }
        const auto current = std::find(chain.begin(), chain.end(), QApplication::focusWidget());
        QWidget* target = nullptr;
        if (current == chain.end()) {
            target = backwards ? chain.back() : chain.front();
        } else if (backwards) {
            target = current == chain.begin() ? chain.back() : *std::prev(current);
        } else {
            target = std::next(current) == chain.end() ? chain.front() : *std::next(current);
        }
        target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QRect panel(m_picker->mapToGlobal(QPoint(0, 0)), m_picker->size());
        if (panel.contains(global)) {
            return false;
        }
        m_runtime.dismissStatisticsPicker();
        // A press on the selector closes the popover and does not open it again.
        return QRect(mapToGlobal(QPoint(0, 0)), size()).contains(global);
    }
    return false;
}
