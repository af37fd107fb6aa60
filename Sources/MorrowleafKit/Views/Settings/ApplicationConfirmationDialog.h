#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/ApplicationModalSurface.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class AccessibleWidget;
class StyledButton;
class StyledTextLabel;
class FontTextLabel;

// A confirmation card of fixed width that grows in height with its texts: an optional warning icon, a title, a
// message, an optional warning box, and Cancel and a destructive confirm button at the trailing end, with the
// identifiers given. It decides nothing: its buttons run the actions it is given. Keyboard focus starts on Cancel.
class ApplicationConfirmationDialog : public QWidget, public ModalSurfaceView, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int cardWidth = 430;
    static constexpr int padding = 28;

    struct Content {
        std::string title;
        std::string message;
        // The message as drawn when it differs from what is read: a name in it set apart in its own direction.
        std::optional<std::string> drawnMessage;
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
    // Replaces the texts and actions, keeping the buttons (and their focus).
    void setContent(Content content);
    QSize sizeHint() const override;

    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* confirmButton() const { return m_confirm; }

    ApplicationModalSurface modalSurface() const override;
    // A dialog named by its title, its message the description.
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Lays the parts out and answers the height they take.
    int relayout(bool place);

    Content m_content;
    AccessibleWidget* m_icon;
    StyledTextLabel* m_title;
    FontTextLabel* m_message;
    AccessibleWidget* m_warningBox;
    FontTextLabel* m_warning;
    StyledButton* m_cancel;
    StyledButton* m_confirm;
};
