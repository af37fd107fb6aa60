/*
 * Keeps the window's whole view in step with the runtime. The constructor stacks the banner and
 * the two pages beneath a set of modal layers, and from then on each stateChanged signal runs
 * updateFromRuntime, which reads the runtime afresh and brings the banner, page, layers, alerts,
 * expiry wait and focus up to date, in an order that matters. Backdrops, Escape and alert buttons
 * do not touch the view themselves: they call the runtime and the next signal redraws. Focus is
 * handed over by comparing layersUp with m_layerWasUp, the state after the previous pass, and by
 * the openers remembered per layer.
 */
#include "Views/Root/ApplicationRootView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/ModalBackdrop.h"
#include "Views/Common/ModalLayerView.h"
#include "Views/Common/PointerHover.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/PictureOpacityEffect.h"
#include "Views/Readers/ScreenReaderTree.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Records/DateInspectorView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Settings/ApplicationConfirmationDialog.h"
#include "Views/Settings/ApplicationSettingsView.h"
#include "Views/Settings/HistoryClearingConfirmationView.h"
#include "Views/Sharing/ShareMonthImagePreviewView.h"
#include "Views/Shell/CalendarWindowAppearance.h"
#include "Views/Shell/MilestoneBanner.h"
#include "Views/Shell/SystemClockObserver.h"
#include "Views/Statistics/StatisticsView.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Telemetry/ProductTelemetryParticipationPromptView.h"
#include "Views/Widgets/DrawnMessageBox.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

namespace {

constexpr int statisticsFadeMilliseconds = 220;
constexpr int dateInspectorMilliseconds = 200;

constexpr const char* milestoneAlertTitle = "Milestone error";
constexpr const char* telemetryAlertTitle = "无法保存匿名使用改进选择";

} // namespace

// The order of the tests is the priority: the first state that holds wins, so settings opened over
// an inspected day give settings. The date inspector is also the answer when no layer is up at
// all, so a caller that needs to know whether the panel shows must ask selectedCalendarDate as
// well.
ApplicationRootView::Layer ApplicationRootView::modalLayer(const ApplicationRuntime& runtime) {
    if (runtime.productTelemetryParticipation() == ProductTelemetryParticipation::undecided) {
        return Layer::telemetryParticipation;
    }
    if (runtime.isSettingsPresented()) {
        return Layer::settings;
    }
    if (runtime.isShareImagePreviewPresented()) {
        return Layer::sharePreview;
    }
    if (runtime.activityPresetDeletionConfirmation()) {
        return Layer::activityDeletion;
    }
    return Layer::dateInspector;
}

// Both halves are needed. With only a day selected, modalLayer gives dateInspector and the first
// half is false, yet the panel covers the page and the second half blocks it.
bool ApplicationRootView::isPrimaryInteractionBlocked(const ApplicationRuntime& runtime) {
    return modalLayer(runtime) != Layer::dateInspector || runtime.selectedCalendarDate().has_value();
}

// Settings over an inspected day blur by 7, not 3, since the larger case is tested first. The
// telemetry prompt is not asked about, so on its own it leaves the shell sharp.
double ApplicationRootView::shellBlurRadius(const ApplicationRuntime& runtime, bool reduceTransparency) {
    if (reduceTransparency) {
        return 0;
    }
    if (runtime.isSettingsPresented() || runtime.isShareImagePreviewPresented() ||
        runtime.activityPresetDeletionConfirmation()) {
        return 7;
    }
    return runtime.selectedCalendarDate() ? 3 : 0;
}

ApplicationRootView::ApplicationRootView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    installViewAccessibility();
    setObjectName(qText(AccessibilityIdentifiers::applicationRoot));
    setMinimumSize(minimumWidth, minimumHeight);

    m_pointerHover = new PointerHover(this);
    m_windowAppearance =
        new CalendarWindowAppearance(this, [this](bool isFullScreen) { setPrimaryWindowFullScreen(isFullScreen); });

    // Siblings paint in the order they are made, so the column, made before the layers, lies
    // beneath them.
    m_column = new QWidget(this);
    m_banner = new MilestoneBanner(runtime, m_column);
    m_banner->hide();
    m_content = new QWidget(m_column);
    m_shell = new PrimaryShell(runtime, m_content);
    m_statistics = new StatisticsView(runtime, m_content);
    m_statistics->hide();
    m_statisticsFade.setDuration(statisticsFadeMilliseconds);
    m_statisticsFade.setEasingCurve(QEasingCurve::InOutQuad);
    // The animated value is the statistics page's share: at 0.25 it is drawn at 0.25 and the shell
    // at 0.75.
    connect(&m_statisticsFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double shown = value.toDouble();
        PictureOpacityEffect::apply(m_statistics, shown);
        PictureOpacityEffect::apply(m_shell, 1 - shown);
    });
    // Reads the page wanted now rather than one captured at the start. Qt emits finished only when
    // the animation reaches its end, so a fade stopped partway by updateMainContent does not
    // settle the pages here.
    connect(&m_statisticsFade, &QVariantAnimation::finished, this,
            [this] { showMainContent(m_shownStatistics.value_or(false)); });

    // One placement per layer, at the layer's numeric value, which also indexes m_layers,
    // m_layerWasUp and m_layerOpeners. A change to the order of Layer has to be made in this list
    // too.
    const std::array<ModalLayerView::Placement, 5> placements{
        ModalLayerView::Placement::centred, ModalLayerView::Placement::centred, ModalLayerView::Placement::framed,
        ModalLayerView::Placement::centred, ModalLayerView::Placement::trailing};
    for (std::size_t layer = 0; layer < m_layers.size(); ++layer) {
        m_layers[layer] = new ModalLayerView(placements[layer], this);
        m_layers[layer]->hide();
    }
    // The prompt's and the preview's backdrops get no press action, while the deletion and
    // inspector ones cancel or close. These four last as long as their layers; the settings
    // backdrop is made with its dialog in updateSettingsLayer, because that layer drops all its
    // children when it closes.
    new ModalBackdrop(QColor(0, 0, 0, 77), AccessibilityLabels::telemetryParticipationBackdrop,
                      AccessibilityIdentifiers::telemetryParticipationBackdrop, nullptr,
                      layerView(Layer::telemetryParticipation));
    new ModalBackdrop(CalendarHomeStyle::color("#6F6B83", 0.2), AccessibilityLabels::sharePreviewBackdrop,
                      AccessibilityIdentifiers::sharePreviewBackdrop, nullptr, layerView(Layer::sharePreview));
    new ModalBackdrop(
        CalendarHomeStyle::color("#4D4959", 0.3), AccessibilityLabels::activityDeletionBackdrop,
        AccessibilityIdentifiers::activityDeletionBackdrop,
        [this] { RuntimeAction::perform([this] { m_runtime.cancelActivityPresetDeletion(); }); },
        layerView(Layer::activityDeletion));
    new ModalBackdrop(
        CalendarHomeStyle::color("#4F4B5B", 0.28), AccessibilityLabels::dateInspectorBackdrop,
        AccessibilityIdentifiers::dateInspectorBackdrop,
        [this] { RuntimeAction::perform([this] { m_runtime.closeDateInspector(); }); },
        layerView(Layer::dateInspector));

    m_dateAnimation.setDuration(dateInspectorMilliseconds);
    m_dateAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    // One value drives both the layer's presence and the panel's opacity, so the two fade
    // together.
    connect(&m_dateAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double presence = value.toDouble();
        layerView(Layer::dateInspector)->setPresence(presence);
        if (!m_datePanel.isNull()) {
            PictureOpacityEffect::apply(m_datePanel, presence);
        }
    });
    // Runs at the end of a fade in as well as a fade out; m_dateInspectorShown tells which. After
    // a fade out the panel is deleted, which empties the QPointer, so the next opening builds a
    // new panel. The shell is then released from the picture that updateDateInspectorLayer asked
    // for at the start of the closing.
    connect(&m_dateAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_datePanel.isNull()) {
            PictureOpacityEffect::apply(m_datePanel, std::nullopt);
        }
        if (!m_dateInspectorShown) {
            layerView(Layer::dateInspector)->hide();
            delete m_datePanel;
        }
        m_shell->setHeldAsPicture(false);
    });

    m_expiryTimer.setSingleShot(true);
    // A coarse timer may be off by 5%, which is 5 seconds on a wait of 100, and a refresh that
    // came early could still find the recognition in force.
    m_expiryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_expiryTimer, &QTimer::timeout, this,
            [this] { RuntimeAction::perform([this] { m_runtime.refreshMilestoneRecognition(); }); });

    m_clockObserver = new SystemClockObserver(this);
    // A hidden view can skip this, because showEvent refreshes today and rearms the wait when the
    // view is shown again.
    connect(m_clockObserver, &SystemClockObserver::clockJumped, this, [this] {
        if (isVisible()) {
            m_runtime.refreshToday();
            // Timers stop while the machine sleeps: the wait starts again from the clock.
            updateExpiry(true);
        }
    });
    // Another time zone can change which day is today but not the instant of expiry, so the wait
    // is left running.
    connect(m_clockObserver, &SystemClockObserver::timeZoneChanged, this, [this] {
        if (isVisible()) {
            m_runtime.refreshToday();
        }
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) {
            m_runtime.applicationDidBecomeActive();
        }
    });

    // Every change the runtime announces, the records, today and the image preview's state included, ends with this
    // one signal: the whole view follows it once.
    connect(&m_runtime, &ApplicationRuntime::stateChanged, this, &ApplicationRootView::updateFromRuntime);
    // Installed on the application because Escape has to be seen whichever control holds the
    // focus, and Hide events have to be seen for the pages and layers.
    QApplication::instance()->installEventFilter(this);
    // The first pass is made by hand, so the view is complete before any signal. It is not visible
    // yet, so nothing fades.
    updateFromRuntime();
}

// Taken off first, so that no event reaches the filter while the members it uses are being
// destroyed.
ApplicationRootView::~ApplicationRootView() {
    QApplication::instance()->removeEventFilter(this);
}

// The handler is called last in showEvent, once the layout, today and the starting focus are
// settled.
void ApplicationRootView::setFirstAppearanceHandler(std::function<void()> handler) {
    m_firstAppearanceHandler = std::move(handler);
}

bool ApplicationRootView::isMotionReduced() const {
    return SystemAccessibilitySettings::isMotionReduced(m_runtime.configuration().reduceMotionOverride);
}

void ApplicationRootView::updateFromRuntime() {
    ++m_updateCount;
    // Read before anything below moves the focus, so that updateLayerFocus can still name the
    // control a layer was opened from. The QPointer turns null if that control is deleted on the
    // way.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    updateBanner();
    updateMainContent();
    // Focus moves before anything that holds it hides or is disabled: such a control hands the focus down the Tab
    // order, and a reader would hear every control it passes. What lies beneath a closing layer takes input again
    // and the focus leaves the layer before it goes; a layer coming up takes the focus before what lies beneath is
    // held out of reach (disabled as a whole, without a word to a reader of each control).
    const bool blocked = isPrimaryInteractionBlocked(m_runtime);
    if (!blocked) {
        holdBeneathLayer(m_column, false);
    }
    leaveClosingLayers();
    updateLayers();
    holdBeneathLayer(m_column, blocked);
    m_shell->setBlurRadius(shellBlurRadius(m_runtime, SystemAccessibilitySettings::reduceTransparency()));
    updateAlerts();
    updateExpiry(false);
    // Has to come last: it renews m_layerWasUp, which leaveClosingLayers needs in its old state to
    // see what is closing.
    updateLayerFocus(focusBefore);
}

// One flag per layer, plus a slot for the clearing confirmation, which lives inside the settings
// layer. At most two are set: with the confirmation open, both the settings flag and
// clearingConfirmationSlot are true.
std::array<bool, 6> ApplicationRootView::layersUp() const {
    const Layer shown = modalLayer(m_runtime);
    std::array<bool, 6> up{};
    up[static_cast<std::size_t>(shown)] = shown != Layer::dateInspector || m_runtime.selectedCalendarDate();
    up[clearingConfirmationSlot] = shown == Layer::settings && m_runtime.isHistoryClearingConfirmationPresented();
    return up;
}

// Null gives false, so an opener that was never set or has been deleted can be passed straight in.
// A control that takes focus only by click is refused too, as a keyboard could not have reached
// it.
bool ApplicationRootView::takesFocus(const QWidget* widget) const {
    return widget != nullptr && widget->window() == window() && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Looks for the one layer that was up after the last pass, is not up now and still holds the
// focus, and moves the focus out of it. The clearing confirmation is not covered by this loop;
// updateSettingsLayer moves its focus when it closes.
void ApplicationRootView::leaveClosingLayers() {
    const std::array<bool, 6> up = layersUp();
    QWidget* focused = QApplication::focusWidget();
    for (std::size_t slot = 0; slot < m_layers.size() && focused != nullptr; ++slot) {
        if (up[slot] || !m_layerWasUp[slot] || !m_layers[slot]->isAncestorOf(focused)) {
            continue;
        }
        // To the opener when it takes focus, where the page shown says (a deleted activity's neighbour); else
        // nowhere, until what lies beneath places it.
        QWidget* target = m_layerOpeners[slot];
        if (!takesFocus(target) && slot == static_cast<std::size_t>(Layer::dateInspector)) {
            // The inspected day's cell takes it back (CalendarMonthView), else the page shown, once the action that
            // closed the panel is done: it may still change the page (Go to Activities), and a reader would hear the
            // day of a page that goes. Readers do not hear the focus leave: they speak a focus only on another control.
            focused->clearFocus();
            return;
        }
        // The shell's own choice is asked for only when the shell is the page shown and nothing
        // covers it; otherwise the focus would land on something hidden or blocked.
        if (!takesFocus(target) && !isPrimaryInteractionBlocked(m_runtime) && !m_runtime.isStatisticsPresented()) {
            target = m_shell->focusReturn();
        }
        if (takesFocus(target)) {
            target->setFocus(Qt::OtherFocusReason);
        } else {
            focused->clearFocus();
        }
        return;
    }
}

// Acts only on flags that changed since the last pass. When settings open, their slot goes from
// false to true and the opener is stored; when they close, it goes back to false, the opener is
// offered the focus and then forgotten.
void ApplicationRootView::updateLayerFocus(const QPointer<QWidget>& focusBefore) {
    const std::array<bool, 6> up = layersUp();
    for (std::size_t slot = 0; slot < up.size(); ++slot) {
        if (up[slot] == m_layerWasUp[slot]) {
            continue;
        }
        m_layerWasUp[slot] = up[slot];
        if (!up[slot]) {
            // returnFocus takes its own copy of the pointer, so clearing the slot on the next line
            // does not lose the target it uses later.
            returnFocus(m_layerOpeners[slot]);
            m_layerOpeners[slot].clear();
            continue;
        }
        // The control whose press opened the layer; else whatever held focus before it came up.
        QWidget* opener = KeyboardFocus::lastPressed();
        if (opener == nullptr || opener->window() != window()) {
            opener = focusBefore;
        }
        const bool inLayer = std::any_of(m_layers.begin(), m_layers.end(),
                                         [opener](const ModalLayerView* view) { return view->isAncestorOf(opener); });
        // The clearing confirmation opens from the settings layer; the others from beneath the layers. The day
        // that opened the date inspector gets focus back from the month view.
        const bool fits = opener != nullptr && opener->window() == window() &&
                          (slot == clearingConfirmationSlot || !inLayer) &&
                          slot != static_cast<std::size_t>(Layer::dateInspector);
        m_layerOpeners[slot] = fits ? opener : nullptr;
    }
}

// Does its work one turn of the event loop later. With this view as the timer's context, the call
// is dropped if the view is destroyed before then.
void ApplicationRootView::returnFocus(QPointer<QWidget> opener) {
    // Once the layer has gone and what lies beneath takes input again.
    QTimer::singleShot(0, this, [this, opener] {
        // Another layer may have come up in the meantime, and it keeps the focus. Date inspector
        // passes because it also stands for no layer, and settings pass because the clearing
        // confirmation's opener is inside them.
        if (modalLayer(m_runtime) != Layer::dateInspector && modalLayer(m_runtime) != Layer::settings) {
            return;
        }
        if (takesFocus(opener)) {
            opener->setFocus(Qt::OtherFocusReason);
            return;
        }
        // With settings still up, or a day selected, there is no falling back to a control on the
        // page beneath.
        if (isPrimaryInteractionBlocked(m_runtime)) {
            return;
        }
        // Focus left in a layer that is going is no place to stay.
        QWidget* focused = QApplication::focusWidget();
        // A focus that has already settled outside the layers is respected, for example one that
        // leaveClosingLayers has just placed on the page.
        if (takesFocus(focused) && std::none_of(m_layers.begin(), m_layers.end(), [focused](ModalLayerView* view) {
                return view->isAncestorOf(focused);
            })) {
            return;
        }
        // The opener went (a deleted activity): focus goes where the page shown says.
        QWidget* entry = m_runtime.isStatisticsPresented() ? nullptr : m_shell->focusReturn();
        if (takesFocus(entry)) {
            entry->setFocus(Qt::OtherFocusReason);
        }
    });
}

void ApplicationRootView::updateBanner() {
    const std::optional<VisibleMilestoneBanner> banner = m_runtime.milestoneBanner(m_runtime.currentInstant());
    if (banner) {
        m_banner->setBanner(*banner);
    }
    // isVisibleTo reads the banner's own state even while the window is hidden, as during the
    // constructor, when isVisible would be false either way. A change needs a new layout because
    // the banner takes its height from the content below it.
    if (m_banner->isVisibleTo(m_column) != banner.has_value()) {
        m_banner->setVisible(banner.has_value());
        relayout();
    }
}

void ApplicationRootView::updateMainContent() {
    const bool statistics = m_runtime.isStatisticsPresented();
    // m_shownStatistics starts out empty and so equals neither true nor false, which lets the
    // first pass through. Later passes with the same page end here and leave a running fade alone.
    if (m_shownStatistics == statistics) {
        return;
    }
    const bool first = !m_shownStatistics.has_value();
    m_shownStatistics = statistics;
    m_statisticsFade.stop();
    if (statistics) {
        QWidget* focused = QApplication::focusWidget();
        // Remembered only when the focus was in the shell, so that coming back does not move it to
        // a control from elsewhere.
        m_statisticsOpener = focused != nullptr && m_shell->isAncestorOf(focused) ? focused : nullptr;
    }
    // The first page, reduced motion and a hidden window all switch at once, without a fade.
    if (first || isMotionReduced() || !isVisible()) {
        showMainContent(statistics);
        return;
    }
    // Both are on screen while one fades into the other.
    m_statistics->show();
    m_shell->show();
    // Opening statistics runs from 0 to 1 and going back from 1 to 0, since the value is the
    // statistics page's share in both directions.
    m_statisticsFade.setStartValue(statistics ? 0.0 : 1.0);
    m_statisticsFade.setEndValue(statistics ? 1.0 : 0.0);
    m_statisticsFade.start();
}

// Puts the pages in their resting state, either at the end of a fade or directly when there is
// none. The opacity is taken off both, so the page that stays is drawn plainly.
void ApplicationRootView::showMainContent(bool statistics) {
    PictureOpacityEffect::apply(m_statistics, std::nullopt);
    PictureOpacityEffect::apply(m_shell, std::nullopt);
    QWidget* focused = QApplication::focusWidget();
    // Has to be worked out before the page is hidden, because hiding it moves the focus elsewhere.
    const bool isFocusLeaving = !statistics && focused != nullptr && m_statistics->isAncestorOf(focused);
    m_statistics->setVisible(statistics);
    m_shell->setVisible(!statistics);
    // Qt would hand the focus to the first control of the page; a keyboard comes back to where it left.
    if (isFocusLeaving && m_statisticsOpener != nullptr && m_statisticsOpener->isVisible() &&
        m_statisticsOpener->isEnabled() && (m_statisticsOpener->focusPolicy() & Qt::TabFocus) != 0) {
        // This works only after the shell is shown again: until then the opener, a control inside
        // it, is not visible and would fail the test above.
        m_statisticsOpener->setFocus(Qt::OtherFocusReason);
    }
    if (!statistics) {
        m_statisticsOpener = nullptr;
    }
}

void ApplicationRootView::updateLayers() {
    const Layer shown = modalLayer(m_runtime);
    showSimpleLayer(Layer::telemetryParticipation, shown == Layer::telemetryParticipation);
    updateSettingsLayer(shown == Layer::settings);
    showSimpleLayer(Layer::sharePreview, shown == Layer::sharePreview);
    updateDeletionLayer(shown == Layer::activityDeletion);
    // True here also covers the case of no layer at all; the runtime's inspector value then
    // decides whether there is a panel to show.
    updateDateInspectorLayer(shown == Layer::dateInspector);
}

// The telemetry prompt and the image preview: their dialog is made when the layer comes up.
void ApplicationRootView::showSimpleLayer(Layer layer, bool shown) {
    ModalLayerView* view = layerView(layer);
    // An unchanged layer ends here, so an open dialog is not rebuilt on each signal from the
    // runtime.
    if (shown == view->isVisibleTo(this)) {
        return;
    }
    if (!shown) {
        view->hide();
        for (QWidget* dialog : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The backdrop was made once in the constructor and has to be there for the next
            // opening; whatever else lies directly in the layer is the dialog.
            if (qobject_cast<ModalBackdrop*>(dialog) == nullptr) {
                // Deletion waits for the event loop, because the change that closes the layer may
                // come from a button inside this very dialog, whose handler is still running.
                dialog->deleteLater();
                dialog->hide();
            }
        }
        return;
    }
    QWidget* dialog = nullptr;
    if (layer == Layer::telemetryParticipation) {
        dialog = new ProductTelemetryParticipationPromptView(m_runtime, view);
    } else {
        dialog = new ShareMonthImagePreviewView(m_runtime, view);
        dialog->setObjectName(qText(AccessibilityIdentifiers::sharePreviewDialog));
    }
    view->setGeometry(rect());
    view->relayout();
    view->show();
    // Without this, layers made later would stay above it.
    view->raise();
    dialog->show();
}

// Runs on each update and covers three states: closed, settings alone, and settings with the
// clearing confirmation on top. Dialogs are built only when their pointer is null, so repeated
// passes leave open ones in place.
void ApplicationRootView::updateSettingsLayer(bool shown) {
    ModalLayerView* view = layerView(Layer::settings);
    if (!shown) {
        if (view->isVisibleTo(this)) {
            // Forgotten at once, so that settings shown again in the same turn get dialogs of their own.
            m_settingsDialog.clear();
            m_settingsBackdrop.clear();
            m_confirmationDialog.clear();
            view->hide();
            // Here the backdrop goes too, and is made again with the next dialog. deleteLater
            // leaves the list of children unchanged while it is being walked; deleting at once
            // would not.
            for (QObject* child : view->children()) {
                child->deleteLater();
            }
        }
        return;
    }
    if (m_settingsDialog.isNull()) {
        m_settingsBackdrop = new ModalBackdrop(
            CalendarHomeStyle::color("#555164", 0.25), AccessibilityLabels::settingsBackdrop,
            AccessibilityIdentifiers::settingsBackdrop,
            [this] { RuntimeAction::perform([this] { m_runtime.dismissSettings(); }); }, view);
        m_settingsDialog = new ApplicationSettingsView(m_runtime, view);
        m_settingsDialog->setObjectName(qText(AccessibilityIdentifiers::settingsDialog));
        view->setGeometry(rect());
        view->show();
        view->raise();
    }
    const bool confirming = m_runtime.isHistoryClearingConfirmationPresented();
    // Enabled again before the confirmation is taken down below, since takesFocus refuses a
    // disabled opener and the focus could not return to it.
    if (!confirming) {
        m_settingsBackdrop->setEnabled(true);
        m_settingsDialog->setEnabled(true);
    }
    AccessibilityIdentity::setHidden(m_settingsBackdrop, confirming);
    AccessibilityIdentity::setHidden(m_settingsDialog, confirming);
    const double blur = confirming && !SystemAccessibilitySettings::reduceTransparency() ? 3 : 0;
    if (blur > 0) {
        if (m_settingsDialog->graphicsEffect() == nullptr) {
            auto* effect = new QGraphicsBlurEffect(m_settingsDialog);
            // The blur of 3 becomes an effect radius of 6. The effect is made once and stays for
            // as long as the confirmation does.
            effect->setBlurRadius(2 * blur);
            m_settingsDialog->setGraphicsEffect(effect);
        }
    } else {
        // Qt deletes the effect that was installed when it is replaced by null.
        m_settingsDialog->setGraphicsEffect(nullptr);
    }
    if (confirming && m_confirmationDialog.isNull()) {
        auto* backdrop = new ModalBackdrop(
            CalendarHomeStyle::color("#4D4959", 0.3), AccessibilityLabels::settingsConfirmationBackdrop,
            AccessibilityIdentifiers::settingsConfirmationBackdrop,
            [this] { RuntimeAction::perform([this] { m_runtime.cancelHistoryClearing(); }); }, view);
        m_confirmationDialog = new HistoryClearingConfirmationView(m_runtime, view);
        m_confirmationDialog->setObjectName(qText(AccessibilityIdentifiers::settingsConfirmationDialog));
        // The backdrop goes with its dialog.
        connect(m_confirmationDialog, &QObject::destroyed, backdrop, &QObject::deleteLater);
        view->relayout();
        // The layer is already on screen, and Qt keeps a child added to a visible parent hidden
        // until it is shown.
        backdrop->show();
        m_confirmationDialog->show();
    } else if (!confirming && !m_confirmationDialog.isNull()) {
        QWidget* dialog = m_confirmationDialog;
        // Emptied before the old dialog is gone, so that a confirmation asked for again in the
        // meantime gets a new one.
        m_confirmationDialog.clear();
        // The focus goes back to the settings before the confirmation goes.
        if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && dialog->isAncestorOf(focused)) {
            QWidget* opener = m_layerOpeners[clearingConfirmationSlot];
            if (takesFocus(opener)) {
                opener->setFocus(Qt::OtherFocusReason);
            } else {
                focused->clearFocus();
            }
        }
        dialog->hide();
        dialog->deleteLater();
        // The backdrop is deleted only after its dialog is destroyed, so it is hidden now to keep
        // it from covering the settings in between. The settings' own backdrop is left as it is.
        for (auto* backdrop : view->findChildren<ModalBackdrop*>(Qt::FindDirectChildrenOnly)) {
            if (backdrop != m_settingsBackdrop) {
                backdrop->hide();
            }
        }
    }
    if (confirming) {
        // Once the confirmation holds the focus.
        m_settingsBackdrop->setEnabled(false);
        m_settingsDialog->setEnabled(false);
    }
}

void ApplicationRootView::updateDeletionLayer(bool shown) {
    ModalLayerView* view = layerView(Layer::activityDeletion);
    const auto& confirmation = m_runtime.activityPresetDeletionConfirmation();
    // Empty when the layer is not the one on top, even if the runtime still holds a confirmation.
    const std::optional<VisibleActivityPresetDeletionConfirmation> wanted =
        shown ? confirmation : std::optional<VisibleActivityPresetDeletionConfirmation>();
    // Compared by value: the same confirmation keeps its dialog, while a different one replaces
    // the dialog even though the layer stays up.
    if (wanted == m_shownDeletion) {
        return;
    }
    m_shownDeletion = wanted;
    // The search is by dialog type, so the layer's lasting backdrop is not touched.
    for (auto* dialog : view->findChildren<ApplicationConfirmationDialog*>(Qt::FindDirectChildrenOnly)) {
        dialog->hide();
        dialog->deleteLater();
    }
    if (!wanted) {
        view->hide();
        return;
    }
    ApplicationConfirmationDialog::Content content;
    content.title = "Delete activity?";
    // An activity named Walk gives: Delete "Walk"? followed by the runtime's own message. The
    // plain and the drawn text differ only in how the name is passed in.
    const auto message = [&](const std::string& name) { return "Delete \"" + name + "\"? " + wanted->message; };
    content.message = message(wanted->activityName);
    content.drawnMessage = message(Text::isolated(wanted->activityName));
    content.confirmTitle = "Delete activity";
    content.cancelIdentifier = std::string(AccessibilityIdentifiers::activityDeletionCancel);
    content.confirmIdentifier = std::string(AccessibilityIdentifiers::activityDeletionConfirm);
    content.onCancel = [this] { RuntimeAction::perform([this] { m_runtime.cancelActivityPresetDeletion(); }); };
    // The runtime reports its own failures.
    content.onConfirm = [this] { RuntimeAction::perform([this] { m_runtime.confirmActivityPresetDeletion(); }); };
    auto* dialog = new ApplicationConfirmationDialog(std::move(content), view);
    dialog->setObjectName(qText(AccessibilityIdentifiers::activityDeletionDialog));
    view->setGeometry(rect());
    view->relayout();
    view->show();
    view->raise();
    dialog->show();
}

void ApplicationRootView::updateDateInspectorLayer(bool shown) {
    ModalLayerView* view = layerView(Layer::dateInspector);
    // Empty when another layer is on top as well as when no day is inspected, so both cases take
    // the closing path below.
    const std::optional<VisibleDateInspector> inspector =
        shown ? m_runtime.dateInspector() : std::optional<VisibleDateInspector>();
    // Set at once rather than at the end of the fade, so a panel on its way out is no longer
    // modal.
    view->setModal(inspector.has_value());
    // A panel already open is given the new value on each pass, before the check for a change. One
    // that is fading out gets none and keeps the last day it showed.
    if (inspector && !m_datePanel.isNull()) {
        static_cast<DateInspectorView*>(m_datePanel.data())->setInspector(*inspector);
    }
    const bool wanted = inspector.has_value();
    if (wanted == m_dateInspectorShown) {
        return;
    }
    m_dateInspectorShown = wanted;
    // The panel fades only when no other layer takes its place; if settings come up over it, it
    // goes at once.
    const bool animated = !isMotionReduced() && isVisible() && shown;
    m_dateAnimation.stop();
    // Held only while the panel fades out, and released when the animation finishes. Opening, or
    // closing without a fade, releases it here, which also covers a closing that was cut short.
    m_shell->setHeldAsPicture(animated && !wanted);
    if (wanted) {
        if (m_datePanel.isNull()) {
            m_datePanel = new DateInspectorView(m_runtime, *inspector, view);
            m_datePanel->setObjectName(qText(AccessibilityIdentifiers::dateInspectorPanel));
            m_datePanel->show();
        } else {
            // Opened again while still leaving: the panel stays, and focus goes back into it.
            static_cast<DateInspectorView*>(m_datePanel.data())->placeFocus();
        }
        view->setGeometry(rect());
        view->show();
        view->raise();
    }
    if (!animated) {
        m_dateAnimation.setStartValue(wanted ? 1.0 : 0.0);
        // Without a fade the finished handler does not run, so the end state is set here: full
        // presence, or a hidden layer and a deleted panel.
        view->setPresence(wanted ? 1.0 : 0.0);
        if (!m_datePanel.isNull()) {
            PictureOpacityEffect::apply(m_datePanel, std::nullopt);
        }
        if (!wanted) {
            view->hide();
            delete m_datePanel;
        }
        return;
    }
    // Goes on from the present state: a panel opened again while leaving at 0.4 runs from 0.4 to 1
    // instead of jumping.
    m_dateAnimation.setStartValue(view->presence());
    m_dateAnimation.setEndValue(wanted ? 1.0 : 0.0);
    // A layer already at full presence would run from 1 to 1 and show no fade, so it is first put
    // back to 0.
    if (wanted && view->presence() >= 1.0) {
        view->setPresence(0);
        m_dateAnimation.setStartValue(0.0);
    }
    m_dateAnimation.start();
}

// The same routine serves three alerts. Without feedback it takes an open box down; with feedback
// it updates the open box or makes one, so a signal that changes nothing does not open a second
// box.
void ApplicationRootView::updateAlerts() {
    // `drawn` is the message as drawn, where it sets names apart; the message box then reads the plain message.
    const auto sync = [this](QPointer<QMessageBox>& alert, const std::optional<std::string>& feedback,
                             std::string_view title, std::function<void()> dismiss,
                             const std::optional<std::string>& drawn = std::nullopt) {
        if (!feedback) {
            if (!alert.isNull()) {
                QMessageBox* box = alert;
                // Cleared before closing, because close makes the box emit finished. The handler
                // below then finds that alert is no longer this box and does not dismiss feedback
                // that the runtime has already dropped.
                alert.clear();
                box->close();
                box->deleteLater();
            }
            return;
        }
        const QString message = QString::fromStdString(*feedback);
        const QString drawnMessage = drawn ? QString::fromStdString(*drawn) : message;
        const QString titleText = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
        if (!alert.isNull()) {
            // A later message may be of another kind (a change saved after one that was not).
            alert->setWindowTitle(titleText);
            if (drawn) {
                DrawnMessageBox::setMessage(alert, message, drawnMessage);
            } else {
                alert->setText(message);
            }
            return;
        }
        auto* box =
            drawn ? DrawnMessageBox::make(QMessageBox::NoIcon, titleText, message, drawnMessage, QMessageBox::Ok, this)
                  : new QMessageBox(QMessageBox::NoIcon, titleText, message, QMessageBox::Ok, this);
        box->setWindowModality(Qt::WindowModal);
        alert = box;
        // However the alert goes (its button, Escape, the window closing), the runtime hears it once.
        connect(box, &QDialog::finished, this, [this, box, &alert, dismiss = std::move(dismiss)] {
            if (alert == box) {
                alert.clear();
                box->deleteLater();
                dismiss();
            }
        });
        // open returns at once. exec would run a nested event loop in the middle of this update.
        box->open();
    };
    sync(m_milestoneAlert, m_runtime.milestoneBannerFailureFeedback(), milestoneAlertTitle,
         [this] { m_runtime.dismissMilestoneBannerFailure(); });
    sync(m_telemetryAlert, m_runtime.productTelemetryChoiceFailureFeedback(), telemetryAlertTitle,
         [this] { m_runtime.dismissProductTelemetryChoiceFailure(); });
    sync(
        m_storeAlert, m_runtime.storeFailureFeedback(), m_runtime.storeFailureTitle(),
        [this] { m_runtime.dismissStoreFailure(); }, m_runtime.storeFailureDrawnFeedback());
}

// Keeps one timer aimed at the moment the current recognition expires. With rearm the wait starts
// again even for an unchanged key, which is needed after the timer was stopped or the clock
// jumped.
void ApplicationRootView::updateExpiry(bool rearm) {
    std::optional<Instant> key;
    if (const auto recognition = m_runtime.milestoneRecognition(m_runtime.currentInstant())) {
        key = recognition->expiresAt;
    }
    if (rearm && !key && m_expiryKey) {
        // The recognition expired while the wait was stopped (the machine slept): it still gets its refresh.
        key = m_expiryKey;
    }
    if (key == m_expiryKey && !rearm) {
        return;
    }
    // Stored even when the view is hidden and no timer starts, so that the rearm in showEvent
    // knows what was being waited for.
    m_expiryKey = key;
    m_expiryTimer.stop();
    if (!key || !isVisible()) {
        return;
    }
    const double seconds = key->secondsSince(m_runtime.currentInstant());
    // Rounding up keeps the timer from firing before the expiry: 1.2345 seconds are 1234.5
    // milliseconds and become 1235. An instant already past gives 0, a refresh on the next turn of
    // the event loop, and the upper bound keeps the conversion to int in range.
    const double milliseconds = std::clamp(std::ceil(seconds * 1000), 0.0, static_cast<double>(INT_MAX));
    m_expiryTimer.start(static_cast<int>(milliseconds));
}

void ApplicationRootView::setPrimaryWindowFullScreen(bool isFullScreen) {
    if (m_isPrimaryWindowFullScreen != isFullScreen) {
        m_isPrimaryWindowFullScreen = isFullScreen;
        m_shell->setFullScreen(isFullScreen);
    }
}

// True means the key is used up and goes no further; false lets it go on to whatever would handle
// it otherwise.
bool ApplicationRootView::handleEscape() {
    switch (modalLayer(m_runtime)) {
    case Layer::telemetryParticipation:
        // The prompt does not close on Escape; it goes when the runtime's participation is no
        // longer undecided.
        return false;
    case Layer::settings:
        m_runtime.dismissTopSettingsLayer();
        return true;
    case Layer::sharePreview:
        // The key is taken here without a call to the runtime, so it does not reach the controls.
        return true;
    case Layer::activityDeletion:
        m_runtime.cancelActivityPresetDeletion();
        return true;
    case Layer::dateInspector:
        // No day selected means that no layer is up, so the key belongs to the page.
        if (!m_runtime.selectedCalendarDate()) {
            return false;
        }
        m_runtime.closeDateInspector();
        return true;
    }
    return false;
}

// Sees the events of the whole application, so it sorts by type first; the cast to QKeyEvent is
// valid only after the KeyPress test. Hide events are only noted and still reach their receiver.
bool ApplicationRootView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && isLayerOrPage(watched)) {
        // A page or layer that goes can uncover other controls beneath a pointer that has not
        // moved.
        m_pointerHover->refreshSoon();
        return false;
    }
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !isVisible()) {
        return false;
    }
    QWidget* window = this->window();
    const auto* widget = qobject_cast<QWidget*>(watched);
    // A key press arrives at the native window first and then at the focused widget, so both count
    // as ours. An alert box is a window of its own, and its Escape is left to it.
    const bool ours = (widget != nullptr && widget->window() == window) ||
                      (watched->isWindowType() && watched == window->windowHandle());
    return ours && handleEscape();
}

bool ApplicationRootView::isLayerOrPage(const QObject* object) const {
    return object == m_shell || object == m_statistics ||
           std::find(m_layers.begin(), m_layers.end(), object) != m_layers.end();
}

void ApplicationRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_pointerHover->follow(window()->windowHandle());
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Neither the layout nor the timer was dropped for that, so there is nothing to set
    // up again.
    if (event->spontaneous()) {
        return;
    }
    relayout();
    m_runtime.refreshToday();
    // hideEvent stopped the timer but left the key, so the wait has to be started again even
    // though the key is the same.
    updateExpiry(true);
    // Focus starts on the page shown, where the person is, rather than on the window's first control.
    if (window()->focusWidget() == nullptr && !isPrimaryInteractionBlocked(m_runtime) &&
        !m_runtime.isStatisticsPresented()) {
        if (QWidget* entry = m_shell->focusEntry(); entry != nullptr && entry->isEnabled()) {
            entry->setFocus(Qt::OtherFocusReason);
        }
    }
    if (m_firstAppearanceHandler) {
        m_firstAppearanceHandler();
    }
}

void ApplicationRootView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising is spontaneous and leaves the wait running. The key is kept in either case, so an
    // expiry that passes while the view is hidden still gets its refresh at the next show.
    if (!event->spontaneous()) {
        m_expiryTimer.stop();
    }
}

void ApplicationRootView::resizeEvent(QResizeEvent*) {
    relayout();
}

// The banner takes its height from the top of the content: in a window 800 high with a banner of
// 50, the content starts at 50 and is 750 high. Both pages fill the same rectangle, as the fade
// between them needs, and the layers cover the whole window, banner included.
void ApplicationRootView::relayout() {
    m_column->setGeometry(rect());
    const int bannerHeight = m_banner->isVisibleTo(m_column) ? MilestoneBanner::bannerHeight : 0;
    m_banner->setGeometry(0, 0, width(), bannerHeight);
    m_content->setGeometry(0, bannerHeight, width(), height() - bannerHeight);
    m_shell->setGeometry(m_content->rect());
    m_statistics->setGeometry(m_content->rect());
    for (ModalLayerView* layer : m_layers) {
        layer->setGeometry(rect());
    }
}
