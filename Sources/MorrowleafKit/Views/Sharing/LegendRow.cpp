#include "Views/Sharing/LegendRow.h"

#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QPainter>
#include <algorithm>

namespace ShareMonthPreviewParts {

LegendRow::LegendRow(const VisibleShareLegendEntry& entry, QWidget* parent)
    : AccessibleWidget(QAccessible::Grouping, parent), m_color(CalendarHomeStyle::color(entry.colorHex)) {
    setIgnoresChildren(true);
    setAccessibleName(QString::fromStdString(entry.accessibilityLabel()));
    m_name = new FontTextLabel(systemFont(14, QFont::Medium), CalendarHomeStyle::ink(), this);
    m_name->setText(QString::fromStdString(entry.activityName));
    m_name->setWrapping(true);
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (const auto status = entry.statusLabel()) {
        m_status = new StyledTextLabel(CalendarHomeStyle::color("#89848E"), this);
        m_status->setText(*status, 11, CalendarHomeTypography::Weight::regular);
    }
}

int LegendRow::layOut(int width) {
    const int left = 10 + 8;
    const int nameWidth = std::max(0, width - left);
    const int nameHeight = m_name->heightForWidth(nameWidth);
    m_name->setGeometry(left, 0, nameWidth, nameHeight);
    int height = nameHeight;
    if (m_status != nullptr) {
        const QSize status = m_status->sizeHint();
        m_status->setGeometry(left, nameHeight + 3, status.width(), status.height());
        height += 3 + status.height();
    }
    return std::max(height, 14);
}

void LegendRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(0, 4, 10, 10));
}

} // namespace ShareMonthPreviewParts
