#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/MilestoneRecognition.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QWidget>

class ApplicationRuntime;
class FontTextLabel;
class StyledButton;

// The band above the page that celebrates a milestone: its summary, the share action and the close button. Sharing
// opens the month image; closing marks the banner handled. A failure to mark it shows the milestone alert.
class MilestoneBanner : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int bannerHeight = 76;

    explicit MilestoneBanner(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    void setBanner(const VisibleMilestoneBanner& banner);
    const VisibleMilestoneBanner& banner() const { return m_banner; }
    StyledButton* shareButton() const { return m_share; }
    StyledButton* closeButton() const { return m_close; }

    // A notification, so that a reader speaks it as it appears.
    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void share();
    void close();
    void relayout();

    ApplicationRuntime& m_runtime;
    VisibleMilestoneBanner m_banner;
    FontTextLabel* m_summary;
    StyledButton* m_share;
    StyledButton* m_close;
};
