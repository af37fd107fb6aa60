#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QWidget>

class ApplicationRuntime;
class StyledButton;

// The statistics page, shown in place of the primary page while statistics are presented; it is the one element
// "statistics-root", labelled "Statistics". For now the page background and its way back.
class StatisticsView : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    StyledButton* backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ApplicationRuntime& m_runtime;
    StyledButton* m_back;
};
