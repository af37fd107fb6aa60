#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>

class ApplicationRuntime;

// The confirmation of a history clearing, over the settings dialog. For now the empty card: its backdrop and Escape
// close it.
class HistoryClearingConfirmationView : public QWidget, public ModalSurfaceView {
    Q_OBJECT

public:
    explicit HistoryClearingConfirmationView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(440, 240); }

    ApplicationModalSurface modalSurface() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
};
