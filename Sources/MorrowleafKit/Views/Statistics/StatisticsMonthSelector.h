#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Widgets/StyledButton.h"

#include <QPointer>

class ApplicationRuntime;
class StatisticsYearMonthPicker;

// The statistics month selector: a button with the statistics month's title that opens the month picker. While the
// runtime's picker is presented the picker hangs below the selector in a popover laid on `popoverHost` (above the
// page's scroll area, not inside it, and no window of its own); it follows the selector as the page scrolls. A click
// outside the popover, or Escape, closes it; a click on the selector itself only closes it.
class StatisticsMonthSelector : public StyledButton {
    Q_OBJECT

public:
    static constexpr int selectorHeight = 44;

    StatisticsMonthSelector(ApplicationRuntime& runtime, QWidget* popoverHost, QWidget* parent = nullptr);
    ~StatisticsMonthSelector() override;

    // The picker while it is shown.
    StatisticsYearMonthPicker* picker() const;
    // Puts the popover below the selector again (after the host laid out or scrolled).
    void placePopover();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void updatePopover();
    void closePopover();

    ApplicationRuntime& m_runtime;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_popover;
    StatisticsYearMonthPicker* m_picker = nullptr;
    QString m_title;
};
