#include "Views/Records/ActivityHomeView.h"

#include "Views/Shell/CalendarHomeView.h"
#include "Views/Shell/PrimaryPageSwitcher.h"

ActivityHomeView::ActivityHomeView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_switcher(new PrimaryPageSwitcher(runtime, this)) {}

void ActivityHomeView::resizeEvent(QResizeEvent*) {
    const double inset = CalendarHomeView::topBarInset(width());
    const double header = CalendarHomeView::topBarHeight(height(), false);
    m_switcher->move(static_cast<int>(width() - inset) - m_switcher->width(),
                     static_cast<int>((header - m_switcher->height()) / 2));
}
