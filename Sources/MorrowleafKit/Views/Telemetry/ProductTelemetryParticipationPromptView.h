#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>

class ApplicationRuntime;

// The consent prompt, over a dark backdrop, left only through its own join and decline buttons. For now the card.
class ProductTelemetryParticipationPromptView : public QWidget, public ModalSurfaceView {
    Q_OBJECT

public:
    explicit ProductTelemetryParticipationPromptView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(520, 360); }

    ApplicationModalSurface modalSurface() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
};
