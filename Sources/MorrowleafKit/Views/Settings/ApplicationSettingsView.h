#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>

class ApplicationRuntime;

// The settings dialog inside the settings layer. For now the empty card: its backdrop and Escape close it.
class ApplicationSettingsView : public QWidget, public ModalSurfaceView {
    Q_OBJECT

public:
    explicit ApplicationSettingsView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(620, 420); }

    ApplicationModalSurface modalSurface() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
};
