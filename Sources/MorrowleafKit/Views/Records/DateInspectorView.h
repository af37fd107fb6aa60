#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityRecord.h"

#include <QWidget>

class ApplicationRuntime;

// The side panel in which a day is recorded, for one inspector value that the root view hands in and renews. For
// now it is the empty panel: closing goes through its backdrop and Escape.
class DateInspectorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 480;

    DateInspectorView(ApplicationRuntime& runtime, VisibleDateInspector inspector, QWidget* parent = nullptr);

    void setInspector(VisibleDateInspector inspector);
    const VisibleDateInspector& inspector() const { return m_inspector; }
    QSize sizeHint() const override { return QSize(panelWidth, 680); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
    VisibleDateInspector m_inspector;
};
