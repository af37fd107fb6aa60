#include "Views/Settings/ApplicationConfirmationDialog.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Settings/SettingsConfirmationButtonStyle.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int iconSide = 44;
constexpr int buttonHorizontal = 20;
constexpr int buttonVertical = 12;
// The room the card leaves above and below itself in a window too short for its whole message.
constexpr int windowMargin = 24;

// Cancel's muted card behind its label.
class MutedLabelStyle : public CalendarHomeButtonStyle {
public:
    MutedLabelStyle() : CalendarHomeButtonStyle(false) {}
    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override {
        painter.fillPath(roundedRectanglePath(bounds, 12), CalendarHomeStyle::mutedSurface());
        CalendarHomeButtonStyle::drawBackground(painter, bounds, state);
    }
};

QSize buttonSize(const StyledText& label) {
    return QSize(static_cast<int>(std::ceil(label.width())) + 2 * buttonHorizontal,
                 static_cast<int>(std::ceil(label.height())) + 2 * buttonVertical);
}

} // namespace

ApplicationConfirmationDialog::ApplicationConfirmationDialog(Content content, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)) {
    m_icon = new AccessibleWidget(QAccessible::Graphic, this);
    AccessibilityIdentity::setHidden(m_icon, true);
    m_icon->setPaint([](QPainter& painter, const QRectF& bounds) {
        painter.fillPath(roundedRectanglePath(bounds, 16), CalendarHomeStyle::color("#F6E4E1"));
        SymbolPainter::draw(painter, "exclamationmark.triangle", bounds, CalendarHomeStyle::color("#BB645E"), 19);
    });
    m_title = new StyledTextLabel(this);
    m_title->setColor(CalendarHomeStyle::color("#413E48"));
    m_title->setHeading(true);
    m_message = new FontTextLabel(systemFont(14), CalendarHomeStyle::color("#817C86"), this);
    m_message->setWrapping(true, 5);
    m_message->setBreaksWithinWords(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_warningBox = new AccessibleWidget(QAccessible::Grouping, this);
    m_warningBox->setPaint([](QPainter& painter, const QRectF& bounds) {
        painter.fillPath(roundedRectanglePath(bounds, 16), CalendarHomeStyle::color("#F5E9E7"));
    });
    m_warning = new FontTextLabel(FontTextLabel::styledFont(12, Weight::regular), CalendarHomeStyle::color("#A1605B"),
                                  m_warningBox);
    m_warning->setWrapping(true);
    m_warning->setBreaksWithinWords(true);
    m_warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_cancel = new StyledButton(std::make_shared<MutedLabelStyle>(), this);
    m_cancel->setLabelText(StyledText("Cancel", 14, Weight::medium));
    m_cancel->setLabelColor(CalendarHomeStyle::color("#66616C"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    applicationPointingCursor(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_content.onCancel) {
            m_content.onCancel();
        }
    });
    m_confirm = new StyledButton(std::make_shared<SettingsConfirmationButtonStyle>(), this);
    applicationPointingCursor(m_confirm);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (m_content.onConfirm) {
            m_content.onConfirm();
        }
    });
    refresh();
}

void ApplicationConfirmationDialog::setContent(Content content) {
    m_content = std::move(content);
    refresh();
}

void ApplicationConfirmationDialog::refresh() {
    m_icon->setVisible(m_content.showsWarningIcon);
    m_title->setText(m_content.title, 20, Weight::bold);
    // The label reads the message itself, before it shows the drawn one, so that readers never get the other.
    m_message->setAccessibleLabel(QString::fromStdString(m_content.message));
    m_message->setText(QString::fromStdString(m_content.drawnMessage.value_or(m_content.message)));
    setAccessibleNameIfChanged(this, QString::fromStdString(m_content.title));
    setAccessibleDescriptionIfChanged(this, QString::fromStdString(m_content.message));
    m_warningBox->setVisible(m_content.warning.has_value());
    m_warning->setText(QString::fromStdString(m_content.warning.value_or("")));
    m_cancel->setObjectName(QString::fromStdString(m_content.cancelIdentifier));
    const QString confirm = QString::fromStdString(m_content.confirmTitle);
    m_confirm->setLabelText(StyledText(m_content.confirmTitle, 14, Weight::medium));
    m_confirm->setAccessibleName(confirm);
    m_confirm->setObjectName(QString::fromStdString(m_content.confirmIdentifier));
    updateGeometry();
    relayout(true);
}

int ApplicationConfirmationDialog::relayout(bool place) {
    const int inner = cardWidth - 2 * padding;
    int y = padding;
    if (m_content.showsWarningIcon) {
        if (place) {
            m_icon->setGeometry(padding, y, iconSide, iconSide);
        }
        y += iconSide + 20;
    }
    const QSize title = m_title->sizeHint();
    if (place) {
        m_title->setGeometry(padding, y, std::min(inner, title.width()), title.height());
    }
    y += title.height() + 8;
    const int warning = m_content.warning ? m_warning->heightForWidth(inner - 32) : 0;
    const QSize cancel = buttonSize(StyledText("Cancel", 14, Weight::medium));
    const QSize confirm = buttonSize(StyledText(m_content.confirmTitle, 14, Weight::medium));
    const int row = std::max(cancel.height(), confirm.height());
    // A message too long for the window (a name of thousands of characters) is cut short, so that the buttons stay
    // on screen; its accessibility label keeps the whole text.
    int message = m_message->heightForWidth(inner);
    if (parentWidget() != nullptr) {
        const int below = (m_content.warning ? 16 + warning + 24 : 0) + 24 + row + padding;
        const int room = parentWidget()->height() - 2 * windowMargin - y - below;
        message =
            std::max(std::min(message, room), static_cast<int>(std::ceil(QFontMetricsF(systemFont(14)).height())));
    }
    if (place) {
        m_message->setGeometry(padding, y, inner, message);
    }
    y += message;
    if (m_content.warning) {
        y += 16;
        if (place) {
            m_warningBox->setGeometry(padding, y, inner, warning + 24);
            m_warning->setGeometry(16, 12, inner - 32, warning);
        }
        y += warning + 24;
    }
    y += 24;
    if (place) {
        const int confirmLeft = padding + inner - confirm.width();
        m_confirm->setGeometry(confirmLeft, y + (row - confirm.height()) / 2, confirm.width(), confirm.height());
        m_cancel->setGeometry(confirmLeft - 12 - cancel.width(), y + (row - cancel.height()) / 2, cancel.width(),
                              cancel.height());
    }
    y += row + padding;
    return y;
}

QSize ApplicationConfirmationDialog::sizeHint() const {
    return QSize(cardWidth, const_cast<ApplicationConfirmationDialog*>(this)->relayout(false));
}

void ApplicationConfirmationDialog::resizeEvent(QResizeEvent*) {
    relayout(true);
}

void ApplicationConfirmationDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus comes in at once, before what lies beneath is disabled: a focused control that is disabled hands the
    // focus on, and a reader would hear it.
    if (!event->spontaneous()) {
        m_cancel->setFocus(Qt::OtherFocusReason);
    }
}

void ApplicationConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
    SettingsConfirmationButtonStyle::paintShadow(painter, QRectF(m_confirm->geometry()));
}

ApplicationModalSurface ApplicationConfirmationDialog::modalSurface() const {
    return ApplicationModalSurface{28, CalendarHomeStyle::color("#FBFAF8"), 0.98, true};
}
