#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include "Core/ActivityPreset.h"
#include "Platform/Instant.h"

#include <QMessageBox>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class ApplicationRuntime;
class MilestoneBanner;
class ModalBackdrop;
class ModalLayerView;
class PointerHover;
class PrimaryShell;

class StatisticsView;
class SystemClockObserver;
class CalendarWindowAppearance;

// The content of the main window. It stacks the milestone banner above the main content (the primary shell, or the
// statistics page in its place), lays at most one modal layer over everything, blocks and blurs the primary content
// while a layer is up, shows the two failure alerts, follows the window's full screen, refreshes today when the
// application becomes active, the machine wakes, the clock is set or the time zone changes, and removes the
// milestone banner when its recognition expires. It keeps no data of its own: everything comes from the runtime.
//
// The pages and dialogs that fill the layers are views of their own, each made by this view with the runtime (and,
// for the date inspector and the deletion confirmation, the value to show): ActivityHomeView and StatisticsView,
// ProductTelemetryParticipationPromptView, ApplicationSettingsView with HistoryClearingConfirmationView,
// ShareMonthImagePreviewView, ApplicationConfirmationDialog and DateInspectorView. A layer's dialog is made when the
// layer appears and dropped when it goes; this view places it (centred at its sizeHint, framed for the image
// preview, against the right edge at its sizeHint's width for the date inspector), gives it its identifier, its
// backdrop and its Escape. A dialog fills in its own content and needs nothing changed here.
class ApplicationRootView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 920;
    static constexpr int minimumHeight = 680;

    // The modal layers in their order: the first that applies is the only one shown. The date inspector layer
    // applies when nothing else does, and is empty while no date is inspected.
    enum class Layer { telemetryParticipation, settings, sharePreview, activityDeletion, dateInspector };

    static Layer modalLayer(const ApplicationRuntime& runtime);
    static bool isPrimaryInteractionBlocked(const ApplicationRuntime& runtime);
    static double shellBlurRadius(const ApplicationRuntime& runtime, bool reduceTransparency);

    explicit ApplicationRootView(ApplicationRuntime& runtime, QWidget* parent = nullptr);
    ~ApplicationRootView() override;

    // Runs each time the view comes on screen, after today is refreshed (the acceptance run hooks in here).
    void setFirstAppearanceHandler(std::function<void()> handler);

    bool isPrimaryWindowFullScreen() const { return m_isPrimaryWindowFullScreen; }
    PrimaryShell* primaryShell() const { return m_shell; }
    StatisticsView* statisticsView() const { return m_statistics; }
    MilestoneBanner* milestoneBanner() const { return m_banner; }
    ModalLayerView* layerView(Layer layer) const { return m_layers[static_cast<std::size_t>(layer)]; }
    QMessageBox* milestoneAlert() const { return m_milestoneAlert; }
    QMessageBox* telemetryAlert() const { return m_telemetryAlert; }
    QMessageBox* storeAlert() const { return m_storeAlert; }
    SystemClockObserver* clockObserver() const { return m_clockObserver; }
    // The expiry the milestone wait is keyed by; absent when no recognition is visible.
    const std::optional<Instant>& milestoneExpiryKey() const { return m_expiryKey; }
    // How many times the view has brought itself up to date with the runtime.
    std::uint64_t updateCount() const { return m_updateCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateFromRuntime();
    void updateBanner();
    void updateMainContent();
    // Shows the statistics page or the shell, the other hidden; focus left in the statistics page returns to where it
    // was before the page opened.
    void showMainContent(bool statistics);
    void updateLayers();
    void updateSettingsLayer(bool shown);
    void updateDeletionLayer(bool shown);
    void updateDateInspectorLayer(bool shown);
    void showSimpleLayer(Layer layer, bool shown);
    void updateAlerts();
    void updateLayerFocus(const QPointer<QWidget>& focusBefore);
    // Per layer slot (the clearing confirmation last), whether it is up now.
    std::array<bool, 6> layersUp() const;
    bool takesFocus(const QWidget* widget) const;
    // Moves the focus out of a layer that is about to go: back to its opener, or nowhere.
    void leaveClosingLayers();
    void returnFocus(QPointer<QWidget> opener);
    void updateExpiry(bool rearm);
    void setPrimaryWindowFullScreen(bool isFullScreen);
    bool handleEscape();
    // One of the modal layers, or the calendar or statistics page.
    bool isLayerOrPage(const QObject* object) const;
    bool isMotionReduced() const;
    void relayout();

    ApplicationRuntime& m_runtime;
    bool m_isPrimaryWindowFullScreen = false;
    std::function<void()> m_firstAppearanceHandler;

    QWidget* m_column;
    MilestoneBanner* m_banner;
    QWidget* m_content;
    PrimaryShell* m_shell;
    StatisticsView* m_statistics;
    std::optional<bool> m_shownStatistics;
    // What had the keyboard focus in the page the statistics page replaced: it has it again when that page returns.
    QPointer<QWidget> m_statisticsOpener;
    QVariantAnimation m_statisticsFade;

    std::array<ModalLayerView*, 5> m_layers{};
    // Brings the hover up to date when a layer or page hides under a still pointer.
    PointerHover* m_pointerHover = nullptr;
    // What each layer shows while it is up.
    QPointer<QWidget> m_settingsDialog;
    QPointer<ModalBackdrop> m_settingsBackdrop;
    QPointer<QWidget> m_confirmationDialog;
    std::optional<VisibleActivityPresetDeletionConfirmation> m_shownDeletion;
    QPointer<QWidget> m_datePanel;
    QVariantAnimation m_dateAnimation;
    bool m_dateInspectorShown = false;

    // Per layer (the clearing confirmation last, as a sixth): whether it was up at the last update, and the control
    // that opened it, which takes keyboard focus back when it closes.
    static constexpr std::size_t clearingConfirmationSlot = 5;
    std::array<bool, 6> m_layerWasUp{};
    std::array<QPointer<QWidget>, 6> m_layerOpeners{};

    QPointer<QMessageBox> m_milestoneAlert;
    QPointer<QMessageBox> m_telemetryAlert;
    QPointer<QMessageBox> m_storeAlert;

    CalendarWindowAppearance* m_windowAppearance;
    SystemClockObserver* m_clockObserver;
    QTimer m_expiryTimer;
    std::optional<Instant> m_expiryKey;
    std::uint64_t m_updateCount = 0;
};
