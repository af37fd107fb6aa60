/*
 * Shows a symbol, a title and a description in place of an empty statistics list. setMode picks
 * the symbol and texts, layOut measures and places them, and paintEvent draws the symbol into the
 * frame that layOut stored, while the labels are child widgets. A change of mode needs a new
 * layOut, since the heights come from the texts.
 */
#include "Views/Statistics/EmptyState.h"

#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"

#include <QPainter>
#include <algorithm>

namespace StatisticsViewParts {

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    m_title = new FontTextLabel(systemFont(17, QFont::Bold), CalendarHomeStyle::ink(), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_description = new FontTextLabel(systemFont(13, QFont::Normal), CalendarHomeStyle::color("#85818B"), this);
    m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_description->setWrapping(true, 2);
}

void EmptyState::setMode(StatisticsMode mode) {
    const bool monthly = mode == StatisticsMode::monthly;
    m_symbol = monthly ? "calendar.badge.minus" : "clock.badge.questionmark";
    m_title->setText(monthly ? QStringLiteral("No statistics for this month")
                             : QStringLiteral("No all-time statistics yet"));
    m_description->setText(monthly ? QStringLiteral("No activities were tracked during this month")
                                   : QStringLiteral("Add an activity to see your statistics"));
    // The labels get their new texts directly, but the symbol is painted by this widget and needs
    // its own repaint.
    update();
}

int EmptyState::layOut(int width) {
    const int title = m_title->sizeHint().height();
    const int description = m_description->heightForWidth(width);
    // With a title 20 high and a description 32 high the content is 44 + 14 + 20 + 6 + 32 = 116.
    // The minimum of 260 then wins and the content starts at 72; content taller than the minimum
    // starts at 0.
    const int content = symbolSide + 14 + title + 6 + description;
    const int height = std::max(minimumHeight, content);
    const int top = (height - content) / 2;
    m_symbolFrame = QRectF((width - symbolSide) / 2.0, top, symbolSide, symbolSide);
    m_title->setGeometry(0, top + symbolSide + 14, width, title);
    m_description->setGeometry(0, top + symbolSide + 14 + title + 6, width, description);
    return height;
}

void EmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolPainter::draw(painter, m_symbol, m_symbolFrame, CalendarHomeStyle::color("#85818B"), 40,
                        SymbolPainter::Weight::regular);
}

} // namespace StatisticsViewParts
