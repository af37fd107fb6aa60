#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QWidget>

class ActivityHomeView;
class ApplicationRuntime;
class BlurredSnapshotView;
class CalendarHomeView;

// The primary shell: the calendar page or the activities page, whichever the runtime has selected, over the page
// background. Only the page is blurred while a modal layer is up; the background never is. The page stays where it
// is, for its elements, under a blurred picture of it.
class PrimaryShell : public QWidget {
    Q_OBJECT

public:
    explicit PrimaryShell(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    CalendarHomeView* calendarPage() const { return m_calendarPage; }
    ActivityHomeView* activityPage() const { return m_activityPage; }
    QWidget* currentPage() const;
    // Where keyboard focus enters the page shown: its page switcher's selected segment; on the activities page brought
    // by a control other than a page switcher (Go to Activities of an empty day), Add activity, what the person came
    // for.
    QWidget* focusEntry() const;
    // Where focus goes back to on the page shown when the control that opened a layer is gone: where a change in the
    // activity list left it (a deleted activity's neighbour), else the page's entry.
    QWidget* focusReturn() const;

    void setFullScreen(bool isFullScreen);
    // In points; 0 takes the blur away.
    void setBlurRadius(double radius);
    double blurRadius() const { return m_blurRadius; }
    // While a layer fades out over it, the page is shown as a picture (sharp once the blur is gone): a frame of the
    // fade then copies the picture instead of painting the whole page again.
    void setHeldAsPicture(bool held);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSelectedPage();
    void updateBlurredPage();

    ApplicationRuntime& m_runtime;
    CalendarHomeView* m_calendarPage;
    ActivityHomeView* m_activityPage;
    BlurredSnapshotView* m_blurredPage;
    double m_blurRadius = 0;
    bool m_isHeld = false;
    // Whether the page shown came through a page switcher (or with the window).
    bool m_isSwitchedBySwitcher = true;
};
