#include "Views/Statistics/StatisticsRow.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StatisticsProgressTrack.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledTextLabel.h"
#include "Views/Widgets/ToolTipFace.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace StatisticsViewParts {

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr double rowPadding = 20;
constexpr double rowLineSpacing = 14;

// Shows a child's tooltip while the pointer is over it: the text labels take no pointer events themselves.
bool showChildToolTip(QWidget* owner, QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    auto* help = static_cast<QHelpEvent*>(event);
    for (auto* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->toolTip().isEmpty() && child->geometry().contains(help->pos())) {
            ToolTipFace::show(help->globalPos(), child->toolTip(), owner);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace

StatisticsRow::StatisticsRow(const VisibleStatisticsRow& row, StatisticsMode mode, QWidget* parent)
    : AccessibleWidget(QAccessible::Grouping, parent), m_fraction(row.primaryPercentage / 100),
      m_color(CalendarHomeStyle::color(row.colorHex)), m_isEnded(row.isEnded) {
    setObjectName(qText(AccessibilityIdentifiers::statisticsRowPrefix) + qText(row.activitySeriesID.uuidString()));
    setAccessibleName(qText(row.accessibilityLabel));
    const QColor detail = CalendarHomeStyle::color("#97939D");

    m_name = new FontTextLabel(systemFont(16, QFont::Medium), CalendarHomeStyle::ink(), this);
    m_name->setText(qText(row.activityName));
    m_name->setToolTip(qText(row.activityName));
    if (m_isEnded) {
        m_badge = new StyledTextLabel(detail, this);
        m_badge->setText("Ended", 11, Weight::medium);
    }
    m_percentage = new StyledTextLabel(CalendarHomeStyle::ink(), this);
    // Labelled before its text is set, so that it is named once.
    m_percentage->setAccessibleLabel(qText(label(mode)) + QLatin1Char(' ') + qText(row.primaryPercentageText));
    m_percentage->setText(row.primaryPercentageText, 18, Weight::semibold);
    m_recorded = new StyledTextLabel(detail, this);
    m_recorded->setText("Recorded days " + row.recordedDayFractionText, 12, Weight::regular);
    m_completion = new StyledTextLabel(detail, this);
    m_completion->setText("By completion " + row.degreeAdjustedPercentageText, 12, Weight::regular);
    m_partial = new StyledTextLabel(detail, this);
    m_partial->setText("Partial days " + std::to_string(row.partialRecordedDayCount), 11, Weight::regular);
}

int StatisticsRow::layOut(int width) {
    const int inner = width - 2 * static_cast<int>(rowPadding);
    const int left = static_cast<int>(rowPadding);
    const QSize percentage = m_percentage->sizeHint();
    const QSize name = m_name->sizeHint();
    const QSize badge = m_badge != nullptr ? m_badge->sizeHint() + QSize(16, 6) : QSize();
    const int titleHeight = std::max({12, name.height(), badge.height(), percentage.height()});
    int top = static_cast<int>(rowPadding);
    const int centre = top + titleHeight / 2;

    const int percentageLeft = left + inner - percentage.width();
    m_percentage->setGeometry(percentageLeft, centre - percentage.height() / 2, percentage.width(),
                              percentage.height());
    const int nameLeft = left + 12 + 12;
    int nameRoom = percentageLeft - 8 - nameLeft;
    if (m_badge != nullptr) {
        nameRoom -= 12 + badge.width();
    }
    const int nameWidth = std::clamp(name.width(), 0, std::max(0, nameRoom));
    m_name->setGeometry(nameLeft, centre - name.height() / 2, nameWidth, name.height());
    if (m_badge != nullptr) {
        m_badgeFrame = QRect(nameLeft + nameWidth + 12, centre - badge.height() / 2, badge.width(), badge.height());
        m_badge->setGeometry(m_badgeFrame.adjusted(8, 3, -8, -3));
    }
    m_dot = QRectF(left, centre - 6, 12, 12);
    top += titleHeight + static_cast<int>(rowLineSpacing);
    m_track = QRectF(left, top, inner, StatisticsProgressTrack::height);
    top += static_cast<int>(StatisticsProgressTrack::height + rowLineSpacing);

    const QSize recorded = m_recorded->sizeHint();
    const QSize completion = m_completion->sizeHint();
    const int detailHeight = std::max(recorded.height(), completion.height());
    m_recorded->setGeometry(left, top + (detailHeight - recorded.height()) / 2, std::min(recorded.width(), inner),
                            recorded.height());
    m_completion->setGeometry(left + inner - completion.width(), top + (detailHeight - completion.height()) / 2,
                              completion.width(), completion.height());
    top += detailHeight + static_cast<int>(rowLineSpacing);
    const QSize partial = m_partial->sizeHint();
    m_partial->setGeometry(left, top, partial.width(), partial.height());
    top += partial.height() + static_cast<int>(rowPadding);
    return top;
}

bool StatisticsRow::event(QEvent* event) {
    return showChildToolTip(this, event) || AccessibleWidget::event(event);
}

void StatisticsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(m_dot);
    if (m_badge != nullptr) {
        const QRectF capsule(m_badgeFrame);
        painter.fillPath(roundedRectanglePath(capsule, capsule.height() / 2), CalendarHomeStyle::mutedSurface());
    }
    const StatisticsProgressTrack track{m_fraction, m_color, CalendarHomeStyle::mutedSurface()};
    track.paint(painter, m_track);
}

} // namespace StatisticsViewParts
