#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Platform/Task.h"
#include "Platform/Uuid.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ActivityPresetManagementView;
class ApplicationRuntime;
class ApplicationToastView;
class PrimaryPageSwitcher;
class StyledButton;
class StyledTextLabel;

// The activities page: a header bar with the page title and the page switcher over the activity list. While an
// activity is edited, the header is disabled under a layer whose click finishes the edit. The runtime's validation
// message shows as a toast at the foot of the header for 3 seconds from its latest failure: the page clears the
// message when that time has passed on the runtime's clock, unless a newer failure came in between.
class ActivityHomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 104;
    static constexpr double toastSeconds = 3;

    static int headerInset(int width) { return width >= 1024 ? 36 : 28; }
    static int toastMaximumWidth(int width) { return std::min(width - 400, 440); }

    explicit ActivityHomeView(ApplicationRuntime& runtime, QWidget* parent = nullptr);
    ~ActivityHomeView() override;

    QWidget* header() const { return m_header; }
    ActivityPresetManagementView* list() const { return m_list; }
    ApplicationToastView* toast() const { return m_toast; }
    StyledButton* finishEditingLayer() const { return m_finishLayer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void updateToast();
    void restartToastExpiry();
    void cancelToastExpiry();
    void relayout();
    bool isMotionReduced() const;
    static Task<void> expireToast(QPointer<ActivityHomeView> page, Task<void> wait, Uuid toastID);

    ApplicationRuntime& m_runtime;
    QWidget* m_header;
    QWidget* m_headerContent;
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_title;
    PrimaryPageSwitcher* m_switcher;
    StyledButton* m_finishLayer;
    ApplicationToastView* m_toast;
    ActivityPresetManagementView* m_list;
    QWidget* m_listHost;
    Task<void> m_expiry;
    // The clock's wait the expiry is suspended on; cancelled with it.
    Task<void> m_expiryWait;
    std::optional<QString> m_shownToast;
    // Whether the toast's message changed since the runtime last renewed its identity: a renewal alone is the same
    // message again, which a reader hears again.
    bool m_isToastMessageNew = false;
};
