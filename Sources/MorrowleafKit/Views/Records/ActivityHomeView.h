#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QWidget>

class ApplicationRuntime;
class PrimaryPageSwitcher;

// The activities page, shown in the primary shell while the activities page is selected. For now it holds only the
// page switcher at the trailing end of its header, so that the calendar stays within reach.
class ActivityHomeView : public QWidget {
    Q_OBJECT

public:
    explicit ActivityHomeView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
    PrimaryPageSwitcher* m_switcher;
};
