#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityPreset.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QLineEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AccessibleWidget;
class ActivityColorChooser;
class ApplicationRuntime;
class StyledButton;

// One activity of the activity list, edited in place: a drag handle, the name, the colour chooser and a delete
// button. While the runtime's edit session is this row's, the name is a text field (focused, the caret at its end)
// whose every change goes to the runtime and whose Return submits; the chooser is interactive; the row is lifted.
// Without an activity it is the row of a new one. The edit ends only when the runtime closes the session: after a
// submit, a click outside or a deletion, never because focus moved. The list draws the row's card beneath it
// (paintCard), so that its shadow is not cut.
class ActivityPresetRow : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int rowHeight = 56;
    static constexpr double cornerRadius = 20;

    ActivityPresetRow(ApplicationRuntime& runtime, std::optional<VisibleActivityPreset> preset,
                      std::optional<VisibleActivityPresetEditSession> session, QWidget* parent = nullptr);

    void setPreset(std::optional<VisibleActivityPreset> preset);
    void setEditSession(std::optional<VisibleActivityPresetEditSession> session);
    void setDropTarget(bool isDropTarget);
    void setReordering(bool isReordering);
    // Hover reported by the drag overlay that lies over the row.
    void setOverlayHovered(bool hovered);

    const std::optional<VisibleActivityPreset>& preset() const { return m_preset; }
    const std::optional<VisibleActivityPresetEditSession>& editSession() const { return m_session; }
    bool isDropTarget() const { return m_isDropTarget; }
    Uuid rowID() const;
    std::string displayName() const;
    std::string displayColorHex() const;
    QString rowAccessibilityLabel() const;
    QLineEdit* nameField() const { return m_field; }
    ActivityColorChooser* chooser() const { return m_chooser; }
    StyledButton* deleteButton() const { return m_delete; }
    bool isDeleteShown() const;

    // The row and its controls in the order they are drawn: the name field, the colours, the delete button.
    std::vector<QWidget*> focusOrder();
    // Opens the editor of this row's activity when nothing is edited and no row is dragged.
    void beginEditing();
    // Focuses the name field and puts the caret after its last character, now and, when the field is not ready,
    // again a little later.
    void focusNameAtEnd();

    void paintCard(QPainter& painter, const QRectF& frame) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override {
        if (isEnabled()) {
            beginEditing();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void relayout();
    void updateField();
    void updateFieldValidation();
    // The field's face for `text`: one that can shape its script.
    void fitFieldFont(const QString& text);
    void pressDelete();
    void setHovered();

    ApplicationRuntime& m_runtime;
    std::optional<VisibleActivityPreset> m_preset;
    std::optional<VisibleActivityPresetEditSession> m_session;
    bool m_isDropTarget = false;
    // How far the drop-target look has come in, from 0 to 1; it eases in and out over 0.12 s.
    double m_dropTargetLook = 0;
    QVariantAnimation m_dropTargetAnimation;
    bool m_isReordering = false;
    bool m_isRowHovered = false;
    bool m_isOverlayHovered = false;
    bool m_wasShown = false;
    // Set while the field takes a text that came from the runtime, which must not go back to it.
    bool m_isApplyingRuntimeText = false;
    // Set from the name field's Return until the event loop runs again.
    bool m_isReturnSpent = false;

    AccessibleWidget* m_icon;
    AccessibleWidget* m_nameText;
    QPointer<QLineEdit> m_field;
    ActivityColorChooser* m_chooser;
    StyledButton* m_delete;
};
