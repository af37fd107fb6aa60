#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QWidget>
#include <array>

class ApplicationRuntime;
class StyledButton;

// The two-segment control that switches between the activities page and the calendar page: it shows the runtime's
// selected page, and a press asks the runtime for its page, also when that page is already shown.
class PrimaryPageSwitcher : public QWidget {
    Q_OBJECT

public:
    static constexpr int segmentWidth = 88;
    static constexpr int segmentHeight = 36;
    static constexpr int padding = 4;
    static constexpr double cornerRadius = 12;

    explicit PrimaryPageSwitcher(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The segment of the page shown.
    StyledButton* selectedSegment() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ApplicationRuntime& m_runtime;
    // Activities first, calendar second.
    std::array<StyledButton*, 2> m_segments{};
};
