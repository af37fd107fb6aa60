/*
 * Builds the activities page and keeps its header, edit layer and toast in step with the runtime.
 * A change of edit session goes to refresh(), a change of message to updateToast(), and a renewed
 * toast identity restarts the expiry coroutine. When the wait ends, that coroutine clears the
 * message in the runtime, and the toast goes away through the same message signal. relayout()
 * places everything by hand and also moves the toast at each step of its animation. The expiry
 * runs only while the page is shown.
 */
#include "Views/Records/ActivityHomeView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/PrimaryPageSwitcher.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Records/ActivityPresetManagementView.h"
#include "Views/Records/ActivityReorderSession.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Widgets/ApplicationToastView.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace {

using Weight = CalendarHomeTypography::Weight;

// Distance from the toast's capsule, without its shadow margin, to the bottom edge of the header.
constexpr int toastBottom = 16;

// The finish-editing layer: the page's background, translucent, over the whole header bar.
class VeilStyle : public ButtonStyle {
public:
    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState&) const override {
        painter.fillRect(bounds, CalendarHomeStyle::withOpacity(CalendarHomeStyle::background(), 0.62));
    }
};

} // namespace

ActivityHomeView::ActivityHomeView(ApplicationRuntime& runtime, QWidget* parent) : QWidget(parent), m_runtime(runtime) {
    m_header = new QWidget(this);
    // The page paints the header's bottom line from eventFilter(), so the header can stay a plain
    // QWidget.
    m_header->installEventFilter(this);
    m_headerContent = new QWidget(m_header);
    m_headerContent->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::primaryTopBar));
    m_eyebrow = new StyledTextLabel(m_headerContent);
    m_eyebrow->setText("ACTIVITIES & RECORDING", 11, Weight::semibold, 1.76);
    m_eyebrow->setColor(CalendarHomeStyle::color("#827BA0"));
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_title = new StyledTextLabel(m_headerContent);
    m_title->setText("Activities", 30, Weight::semibold, -1.8);
    m_title->setColor(CalendarHomeStyle::ink());
    m_title->setHeading(true);
    m_switcher = new PrimaryPageSwitcher(runtime, m_headerContent);

    // A child of the header and not of its content: refresh() disables the content during an edit,
    // and the layer must still take clicks then.
    m_finishLayer = new StyledButton(std::make_shared<VeilStyle>(), m_header);
    m_finishLayer->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::activityEditOutsideTopBar));
    m_finishLayer->setAccessibleLabel(QString::fromUtf8(AccessibilityLabels::finishEditingActivity), QString());
    m_finishLayer->setFocusPolicy(Qt::NoFocus);
    connect(m_finishLayer, &QAbstractButton::clicked, this,
            [this] { m_runtime.finishActivityPresetEditFromOutside(); });

    m_toast = new ApplicationToastView(m_header);
    m_toast->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::activityValidationToast));
    m_toast->setIcon("exclamationmark.circle.fill", CalendarHomeStyle::color("#C96A64"));
    m_toast->setTitleColor(CalendarHomeStyle::ink());
    m_toast->hide();
    // In from the top edge as it fades in, and back out the same way.
    connect(m_toast, &ApplicationToastView::presenceChanged, this, [this] { relayout(); });

    m_listHost = new QWidget(this);
    m_listHost->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::primaryContent));
    // The list makes itself the parent of the new reorder session, so the page does not delete it.
    m_list = new ActivityPresetManagementView(runtime, new ActivityReorderSession(), m_listHost);
    // The toast is a child of the header and is clipped to it, which cuts it off at the top edge
    // while it slides.
    m_header->raise();

    connect(&m_runtime, &ApplicationRuntime::activityPresetEditSessionChanged, this, &ActivityHomeView::refresh);
    connect(&m_runtime, &ApplicationRuntime::activityValidationToastMessageChanged, this,
            &ActivityHomeView::updateToast);
    // Tells a new message from a repeated one. For a new text, updateToast() has already shown it
    // and set the flag, so only the timer restarts here. For the same text again the flag is
    // false, and the toast is shown once more. This depends on the message signal arriving before
    // the identity signal.
    connect(&m_runtime, &ApplicationRuntime::activityValidationToastIDChanged, this, [this] {
        if (isVisible()) {
            restartToastExpiry();
        }
        if (!m_isToastMessageNew && m_shownToast) {
            m_toast->setShown(true, !isMotionReduced() && isVisible());
        }
        m_isToastMessageNew = false;
    });
    // The signals report later changes only, so both methods run once to take up what the runtime
    // already holds.
    refresh();
    updateToast();
}

ActivityHomeView::~ActivityHomeView() {
    cancelToastExpiry();
}

bool ActivityHomeView::isMotionReduced() const {
    // The toast follows the system's setting alone.
    return SystemAccessibilitySettings::reduceMotion();
}

// Disabling the header's content also disables the title and the page switcher inside it.
void ActivityHomeView::refresh() {
    const bool editing = m_runtime.activityPresetEditSession().has_value();
    m_headerContent->setEnabled(!editing);
    m_finishLayer->setVisible(editing);
    relayout();
}

void ActivityHomeView::updateToast() {
    const auto& message = m_runtime.activityValidationToastMessage();
    const std::optional<QString> wanted =
        message ? std::optional<QString>(QString::fromStdString(*message)) : std::nullopt;
    // Two absent messages compare equal as well, so nothing is animated when there is nothing to
    // show or hide.
    if (wanted == m_shownToast) {
        return;
    }
    m_shownToast = wanted;
    m_isToastMessageNew = true;
    // When the message goes, the toast keeps its old text, so it does not turn blank while it
    // fades out.
    if (wanted) {
        m_toast->setMessage(*wanted);
    }
    // A page that is not visible switches the toast directly, without animation.
    m_toast->setShown(wanted.has_value(), !isMotionReduced() && isVisible());
    relayout();
}

void ActivityHomeView::restartToastExpiry() {
    // The earlier wait is dropped before the message is checked, so no expiry is left over when
    // there is no message.
    cancelToastExpiry();
    if (!m_runtime.activityValidationToastMessage()) {
        return;
    }
    const CalendarDateClock& clock = m_runtime.dateFreshness().clock();
    m_expiryWait = clock.waitUntil(clock.now().addingSeconds(toastSeconds));
    // The identity is taken now, so that the coroutine can later tell whether the toast it was
    // started for is still the current one.
    m_expiry = expireToast(QPointer<ActivityHomeView>(this), m_expiryWait, m_runtime.activityValidationToastID());
}

// Runs unconditionally from the destructor and from each restart, so cancel() also has to accept
// the empty tasks left here.
void ActivityHomeView::cancelToastExpiry() {
    m_expiry.cancel();
    m_expiryWait.cancel();
    m_expiry = Task<void>();
    m_expiryWait = Task<void>();
}

// Static, with parameters by value: the coroutine's frame holds its own copies, and the page may
// be destroyed while it is suspended.
Task<void> ActivityHomeView::expireToast(QPointer<ActivityHomeView> page, Task<void> wait, Uuid toastID) {
    try {
        // Cancellation arrives as an exception at this point and ends the coroutine without
        // touching the message.
        co_await wait;
    } catch (const CancellationError&) {
        co_return;
    }
    // A newer failure has a toast of its own.
    if (!page.isNull() && page->m_runtime.activityValidationToastID() == toastID) {
        page->m_runtime.setActivityValidationToastMessage(std::nullopt);
    }
}

void ActivityHomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // leave the timer alone. When the application shows the page, a message still present gets its
    // full 3 seconds again.
    if (!event->spontaneous()) {
        restartToastExpiry();
    }
}

void ActivityHomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The message stays in the runtime while the page is hidden, and showEvent() starts a new wait
    // for it.
    if (!event->spontaneous()) {
        cancelToastExpiry();
    }
}

void ActivityHomeView::resizeEvent(QResizeEvent*) {
    relayout();
}

void ActivityHomeView::relayout() {
    // A width of 1200 gives an inset of 36 and content 1128 wide; a width of 1000 gives 28 and
    // 944.
    const int inset = headerInset(width());
    m_header->setGeometry(0, 0, width(), headerHeight);
    m_headerContent->setGeometry(inset, 0, std::max(0, width() - 2 * inset), headerHeight);
    const QSize eyebrow = m_eyebrow->sizeHint();
    const int titleHeight = 36;
    const int context = eyebrow.height() + 8 + titleHeight;
    const int top = (headerHeight - context) / 2;
    m_eyebrow->setGeometry(0, top, eyebrow.width(), eyebrow.height());
    m_title->setGeometry(0, top + eyebrow.height() + 8, m_title->sizeHint().width(), titleHeight);
    const QSize switcher = m_switcher->sizeHint();
    m_switcher->setGeometry(m_headerContent->width() - switcher.width(), (headerHeight - switcher.height()) / 2,
                            switcher.width(), switcher.height());
    m_finishLayer->setGeometry(m_header->rect());

    m_toast->setMaximumCapsuleWidth(toastMaximumWidth(width()));
    const QSize toast = m_toast->sizeHint();
    const int restingTop = headerHeight - toastBottom - toast.height() + ApplicationToastView::shadowMargin;
    const double shown = m_toast->presence();
    // Presence 0 puts the toast wholly above the header, presence 1 at its resting place. With a
    // height of 60 and a shadow margin of 10, the resting top is 104 - 16 - 60 + 10 = 38, and half
    // presence gives -60 + 98 * 0.5 = -11.
    const int y = static_cast<int>(std::lround(-toast.height() + (restingTop + toast.height()) * shown));
    m_toast->setGeometry((width() - toast.width()) / 2, y, toast.width(), toast.height());
    m_toast->raise();

    m_listHost->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
    m_list->setGeometry(m_listHost->rect());
}

bool ActivityHomeView::eventFilter(QObject* watched, QEvent* event) {
    // Draws during the header's own paint event, and the event then continues to the header as
    // usual.
    if (watched == m_header && event->type() == QEvent::Paint) {
        QPainter painter(m_header);
        painter.fillRect(QRectF(0, headerHeight - 1, m_header->width(), 1), CalendarHomeStyle::separator());
    }
    return QWidget::eventFilter(watched, event);
}
