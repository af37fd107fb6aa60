/*
 * Shows one of two pages, calendar or activity, as the runtime's selected page dictates, and can
 * cover it with a picture of itself. Both pages live as long as the shell and are only hidden or
 * shown, so a switch rebuilds nothing. Selection changes arrive by signal and lead to a page swap,
 * a deferred focus move and a new source for the picture. Blur radius and the held flag are set
 * separately, and either one alone keeps the picture up.
 */
#include "Views/Root/PrimaryShell.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/PrimaryPageSwitcher.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Pictures/BlurredSnapshotView.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Records/ActivityPresetManagementView.h"
#include "Views/Shell/CalendarHomeView.h"
#include "Views/Style/CalendarHomeBackground.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

PrimaryShell::PrimaryShell(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_calendarPage(new CalendarHomeView(runtime, false, this)),
      m_activityPage(new ActivityHomeView(runtime, this)),
      m_blurredPage(new BlurredSnapshotView(&CalendarHomeBackground::paint, this)) {
    m_blurredPage->hide();
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::primaryShell));
    connect(&m_runtime, &ApplicationRuntime::selectedPageChanged, this, &PrimaryShell::showSelectedPage);
    // The pages show the runtime's state alone: the blurred picture is taken again only when that changes (recording
    // a day under the date inspector redraws its cell), never by looking at the page.
    connect(&m_runtime, &ApplicationRuntime::stateChanged, this, [this] {
        // Asks about the picture relative to the shell, so a picture that is up is still
        // invalidated while the shell itself is hidden.
        if (m_blurredPage->isVisibleTo(this)) {
            m_blurredPage->invalidate();
        }
    });
    // The shell is not on screen yet, so this first call picks the page without moving focus.
    showSelectedPage();
}

QWidget* PrimaryShell::currentPage() const {
    return m_runtime.selectedPage() == PrimaryPage::calendar ? static_cast<QWidget*>(m_calendarPage)
                                                             : static_cast<QWidget*>(m_activityPage);
}

QWidget* PrimaryShell::focusEntry() const {
    // The add button comes first on the activity page, unless the switcher caused the last switch:
    // then focus stays on its selected segment.
    if (currentPage() == m_activityPage && !m_isSwitchedBySwitcher) {
        if (QWidget* add = m_activityPage->list()->addButton(); add->isVisible() && add->isEnabled()) {
            return add;
        }
    }
    const auto* switcher = currentPage()->findChild<PrimaryPageSwitcher*>();
    return switcher != nullptr ? switcher->selectedSegment() : nullptr;
}

// Prefers the list's successor to a removed item and otherwise falls back to the normal entry.
QWidget* PrimaryShell::focusReturn() const {
    if (currentPage() == m_activityPage) {
        if (QWidget* successor = m_activityPage->list()->focusAfterRemoval()) {
            return successor;
        }
    }
    return focusEntry();
}

void PrimaryShell::showSelectedPage() {
    QWidget* current = currentPage();
    QWidget* other = current == m_calendarPage ? static_cast<QWidget*>(m_activityPage) : m_calendarPage;
    // False when the selected page was already showing or the shell is off screen; focus is then
    // left alone.
    const bool switched = other->isVisible();
    if (switched) {
        const auto isInSwitcher = [](const QWidget* widget) {
            return widget != nullptr && qobject_cast<const PrimaryPageSwitcher*>(widget->parentWidget()) != nullptr;
        };
        // Must be read before the old page is hidden, since hiding a widget takes the focus from
        // it.
        m_isSwitchedBySwitcher =
            isInSwitcher(KeyboardFocus::lastPressed()) || isInSwitcher(QApplication::focusWidget());
    }
    other->hide();
    current->show();
    if (switched) {
        // Focus enters the new page once it takes input; while a layer still blocks it, the layer gives focus back.
        QTimer::singleShot(0, this, [shell = QPointer<PrimaryShell>(this), page = QPointer<QWidget>(current)] {
            // Another switch may have happened before this runs; only the page still selected may
            // take focus.
            if (shell.isNull() || page.isNull() || shell->currentPage() != page) {
                return;
            }
            if (QWidget* entry = shell->focusEntry(); entry != nullptr && entry->isVisible() && entry->isEnabled()) {
                entry->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    updateBlurredPage();
}

void PrimaryShell::setFullScreen(bool isFullScreen) {
    m_calendarPage->setFullScreen(isFullScreen);
}

void PrimaryShell::setBlurRadius(double radius) {
    if (radius != m_blurRadius) {
        m_blurRadius = radius;
        updateBlurredPage();
    }
}

void PrimaryShell::setHeldAsPicture(bool held) {
    if (held != m_isHeld) {
        m_isHeld = held;
        updateBlurredPage();
    }
}

// With radius 6 the source gets 12; held at radius 0 it gets 0, an unblurred picture. Only when
// neither applies is the source released.
void PrimaryShell::updateBlurredPage() {
    if (m_blurRadius <= 0 && !m_isHeld) {
        m_blurredPage->hide();
        m_blurredPage->setSource(nullptr, 0);
        return;
    }
    // Qt's blur radius spreads about half as far as the platform's of the same number.
    m_blurredPage->setSource(currentPage(), 2 * std::max(0.0, m_blurRadius));
    m_blurredPage->setGeometry(rect());
    m_blurredPage->raise();
    m_blurredPage->show();
}

void PrimaryShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CalendarHomeBackground::paint(painter, QRectF(rect()));
}

void PrimaryShell::resizeEvent(QResizeEvent*) {
    // The hidden page is sized too, so it already fits when a switch shows it.
    m_calendarPage->setGeometry(rect());
    m_activityPage->setGeometry(rect());
    m_blurredPage->setGeometry(rect());
}
