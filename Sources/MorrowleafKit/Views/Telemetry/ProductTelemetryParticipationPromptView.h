#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/ApplicationModalSurface.h"

#include <QPointer>
#include <QWidget>

class ApplicationRuntime;
class FontTextLabel;
#include <QScrollArea>
class StyledButton;

// The consent card, 680 × 540: the title and its line, the runtime's data-processing statement in a scroll area 350
// high (none without a statement), and the join and decline buttons sharing the row. The buttons call the runtime;
// the card changes nothing else and goes when the runtime's choice is no longer open. The join button has keyboard
// focus when the card is shown.
class ProductTelemetryParticipationPromptView : public QWidget, public ModalSurfaceView, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int cardWidth = 680;
    static constexpr int cardHeight = 540;
    static constexpr int disclosureHeight = 350;

    explicit ProductTelemetryParticipationPromptView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(cardWidth, cardHeight); }

    StyledButton* joinButton() const { return m_join; }
    StyledButton* declineButton() const { return m_decline; }
    // The statement's scroll area, absent without a statement.
    QScrollArea* disclosureArea() const { return m_disclosure; }

    ApplicationModalSurface modalSurface() const override;
    // A dialog named by its title.
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
    void paintSurfaceShadow(QPainter& painter, const QRectF& frame) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshDisclosure();
    void relayout();

    ApplicationRuntime& m_runtime;
    FontTextLabel* m_title;
    FontTextLabel* m_subtitle;
    QPointer<QScrollArea> m_disclosure;
    StyledButton* m_join;
    StyledButton* m_decline;
};
