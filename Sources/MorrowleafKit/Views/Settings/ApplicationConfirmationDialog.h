#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

// A reusable confirmation dialog: a title, a message, an optional warning, and Cancel and confirm buttons with the
// identifiers given. For now the empty card holding what it is given: its backdrop and Escape cancel it.
class ApplicationConfirmationDialog : public QWidget, public ModalSurfaceView {
    Q_OBJECT

public:
    struct Content {
        std::string title;
        std::string message;
        std::optional<std::string> warning;
        bool showsWarningIcon = false;
        std::string confirmTitle;
        std::string cancelIdentifier;
        std::string confirmIdentifier;
        std::function<void()> onCancel;
        std::function<void()> onConfirm;
    };

    explicit ApplicationConfirmationDialog(Content content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    QSize sizeHint() const override { return QSize(440, 240); }

    ApplicationModalSurface modalSurface() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
};
