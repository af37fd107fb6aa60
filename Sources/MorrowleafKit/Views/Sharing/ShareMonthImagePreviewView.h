#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>

class ApplicationModalCloseButton;
class ApplicationRuntime;

// The month-image preview dialog, framed by its layer. It closes the preview itself; for now it is the card with
// its close button.
class ShareMonthImagePreviewView : public QWidget, public ModalSurfaceView {
    Q_OBJECT

public:
    explicit ShareMonthImagePreviewView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    ApplicationModalCloseButton* closeButton() const { return m_close; }

    ApplicationModalSurface modalSurface() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ApplicationRuntime& m_runtime;
    ApplicationModalCloseButton* m_close;
};
