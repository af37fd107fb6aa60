#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/HistoryClearingScope.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/ApplicationModalSurface.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QWidget>
#include <array>

class AccessibleWidget;
class ApplicationRuntime;
class FontTextLabel;
class StyledButton;
class StyledTextLabel;

// The settings dialog: its title and close button over a hairline; the telemetry block while the runtime has a
// disclosure and telemetry is not unavailable; and the clearing section: an introduction, the two clearing options
// (records only, or everything), Cancel, and the failure text after a failed clearing. A clearing option asks the
// runtime for its confirmation; the host shows it. Without a disclosure the dialog is as tall as its content; with
// one it is 600 points tall and its clearing section scrolls. Keyboard focus starts on the close button.
class ApplicationSettingsView : public QWidget, public ModalSurfaceView, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int panelWidth = 620;
    static constexpr int padding = 32;
    static constexpr int disclosureHeight = 600;

    explicit ApplicationSettingsView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    StyledButton* closeButton() const { return m_close; }
    StyledButton* clearingOption(HistoryClearingScope scope) const {
        return m_options[scope == HistoryClearingScope::history ? 0 : 1];
    }

    ApplicationModalSurface modalSurface() const override;
    // A dialog named by its title.
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // The telemetry block is built anew only when participation or the disclosure change.
    void refreshTelemetry();
    // The failure text, and the layout that follows from it and from the telemetry block.
    void refreshFailure();
    int relayout(bool place);
    int layoutClearing(bool place);
    int layoutTelemetry(int width, bool place);
    void requestClearing(HistoryClearingScope scope);

    ApplicationRuntime& m_runtime;
    StyledTextLabel* m_title;
    StyledButton* m_close;

    QWidget* m_telemetry = nullptr;
    AccessibleWidget* m_telemetryHeading = nullptr;
    AccessibleWidget* m_telemetryStatus = nullptr;
    StyledButton* m_join = nullptr;
    TransparentScrollArea* m_disclosureScroll = nullptr;

    TransparentScrollArea* m_clearingScroll;
    QWidget* m_clearing;
    AccessibleWidget* m_icon;
    StyledTextLabel* m_clearTitle;
    FontTextLabel* m_clearIntro;
    StyledTextLabel* m_whatToClear;
    std::array<StyledButton*, 2> m_options{};
    StyledButton* m_cancel;
    AccessibleWidget* m_failure;
    int m_dividerY = -1;
};
