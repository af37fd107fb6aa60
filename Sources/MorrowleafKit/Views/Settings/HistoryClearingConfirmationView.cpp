#include "Views/Settings/HistoryClearingConfirmationView.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"

HistoryClearingConfirmationView::Content HistoryClearingConfirmationView::content(ApplicationRuntime& runtime) {
    const HistoryClearingScope scope = runtime.historyClearingScope();
    Content content;
    content.title = std::string(confirmationTitle(scope));
    content.message = confirmationDetail(scope, static_cast<std::int64_t>(runtime.activityPresets().size()));
    content.warning = "This cannot be undone. Please confirm before continuing.";
    content.showsWarningIcon = true;
    content.confirmTitle = scope == HistoryClearingScope::all ? "Clear everything" : "Clear records";
    content.cancelIdentifier = std::string(AccessibilityIdentifiers::historyClearingCancel);
    content.confirmIdentifier = std::string(AccessibilityIdentifiers::historyClearingConfirm);
    content.onCancel = [&runtime] { runtime.setHistoryClearingConfirmationPresented(false); };
    content.onConfirm = [&runtime, scope] {
        RuntimeAction::perform([&runtime, scope] {
            if (scope == HistoryClearingScope::all) {
                runtime.clearAllData();
            } else {
                runtime.clearHistory();
            }
        });
    };
    return content;
}

HistoryClearingConfirmationView::HistoryClearingConfirmationView(ApplicationRuntime& runtime, QWidget* parent)
    : ApplicationConfirmationDialog(content(runtime), parent), m_runtime(runtime) {
    const auto renew = [this] {
        if (m_runtime.isHistoryClearingConfirmationPresented()) {
            setContent(content(m_runtime));
        }
    };
    connect(&m_runtime, &ApplicationRuntime::historyClearingScopeChanged, this, renew);
    connect(&m_runtime, &ApplicationRuntime::recordingSnapshotChanged, this, renew);
}
