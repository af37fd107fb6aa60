#include "Views/Statistics/ListRegion.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Statistics/EmptyState.h"
#include "Views/Statistics/EndedDivider.h"
#include "Views/Statistics/StatisticsRow.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace StatisticsViewParts {

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int listSpacing = 16;
constexpr int rowSpacing = 12;
constexpr double rowCornerRadius = 24;

} // namespace

ListRegion::ListRegion(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::statisticsListRegion));
    m_title = new StyledTextLabel(CalendarHomeStyle::ink(), this);
    m_title->setText("Your activity rhythm", 20, Weight::semibold);
    m_caption = new StyledTextLabel(CalendarHomeStyle::color("#8D8994"), this);
    // The range shown (a month or the whole history): a reader hears a new one, which the mode buttons and the
    // month selector choose without moving the focus.
    setAccessiblyLive(m_caption, true);
    m_empty = new EmptyState(this);
}

void ListRegion::setCaption(const std::string& caption) {
    m_caption->setText(caption, 12, Weight::regular);
}

void ListRegion::setRows(const std::vector<VisibleStatisticsRow>& rows, StatisticsMode mode) {
    for (QWidget* widget : m_items) {
        widget->hide();
        widget->deleteLater();
    }
    m_items.clear();
    m_cards.clear();
    m_empty->setVisible(rows.empty());
    m_empty->setMode(mode);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].isEnded && index > 0 && !rows[index - 1].isEnded) {
            m_items.push_back(new EndedDivider(this));
        }
        auto* card = new StatisticsRow(rows[index], mode, this);
        m_items.push_back(card);
        m_cards.push_back(card);
    }
    for (QWidget* widget : m_items) {
        widget->show();
    }
}

int ListRegion::layOut(int width) {
    const QSize title = m_title->sizeHint();
    const QSize caption = m_caption->sizeHint();
    const int headerHeight = std::max(title.height(), caption.height());
    m_title->setGeometry(0, (headerHeight - title.height()) / 2, title.width(), title.height());
    m_caption->setGeometry(width - caption.width(), (headerHeight - caption.height()) / 2, caption.width(),
                           caption.height());
    int top = headerHeight + listSpacing;
    if (m_items.empty()) {
        const int height = m_empty->layOut(width);
        m_empty->setGeometry(0, top, width, height);
        return top + height;
    }
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        QWidget* item = m_items[index];
        const int height = dynamic_cast<StatisticsRow*>(item) != nullptr
                               ? static_cast<StatisticsRow*>(item)->layOut(width)
                               : item->height();
        item->setGeometry(0, top, width, height);
        top += height + (index + 1 < m_items.size() ? rowSpacing : 0);
    }
    update();
    return top;
}

void ListRegion::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const StatisticsRow* card : m_cards) {
        const QRectF frame(card->geometry());
        if (!event->rect().intersects(card->geometry().adjusted(-12, -12, 12, 16))) {
            continue;
        }
        const QPainterPath shape = roundedRectanglePath(frame, rowCornerRadius);
        DropShadow::paint(painter, shape, CalendarHomeStyle::color("#3B3949", 0.04), 10, QPointF(0, 4));
        painter.fillPath(shape, CalendarHomeStyle::color("#FFFFFF", 0.8));
    }
}

} // namespace StatisticsViewParts
