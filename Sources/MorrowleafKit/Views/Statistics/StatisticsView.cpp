#include "Views/Statistics/StatisticsView.h"

#include "Runtime/ApplicationRuntime.h"
#include "Views/AccessibilityIdentifiers.h"
#include "Views/Shell/RuntimeAction.h"
#include "Views/Style/CalendarHomeBackground.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StyledButton.h"

#include <QPainter>
#include <cmath>

StatisticsView::StatisticsView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime),
      m_back(new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), this)) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::statisticsRoot));
    setAccessibleName(QString::fromUtf8(AccessibilityLabels::statistics));
    m_back->setLabelColor(CalendarHomeStyle::color("#565261"));
    connect(m_back, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.dismissStatistics(); }); });
    connect(&m_runtime, &ApplicationRuntime::stateChanged, this, &StatisticsView::refresh);
    refresh();
}

void StatisticsView::refresh() {
    const std::string label = m_runtime.statisticsReturnLabel();
    const StyledText text(label, 14, CalendarHomeTypography::Weight::medium);
    m_back->setLabelText(text);
    m_back->setAccessibleName(QString::fromStdString(label));
    m_back->setGeometry(36, 32, static_cast<int>(std::ceil(text.width())) + 28, 36);
}

void StatisticsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CalendarHomeBackground::paint(painter, QRectF(rect()));
}
