#include "Views/Settings/ApplicationSettingsView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/ModalLayerView.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Settings/SettingsActionCardStyle.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Telemetry/ProductTelemetryDisclosureView.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/ApplicationModalCloseButton.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QShowEvent>
#include <cmath>

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int inner = ApplicationSettingsView::panelWidth - 2 * ApplicationSettingsView::padding;
constexpr int settingsCardPadding = 16;
constexpr int pillHorizontal = 16;
constexpr int pillVertical = 12;
constexpr int cancelHeight = 40;
constexpr int settingsSectionSpacing = 20;
constexpr int maximumDisclosureHeight = 230;

struct OptionCard {
    HistoryClearingScope scope;
    std::string_view title;
    const char* detail;
    const char* action;
    std::string_view identifier;
    bool isDestructive;
    const char* titleColor;
    const char* detailColor;
    const char* pillText;
    const char* pillFill;
};

const std::array<OptionCard, 2>& optionCards() {
    static const std::array<OptionCard, 2> cards{{
        {HistoryClearingScope::history, AccessibilityLabels::clearRecordsOnly,
         "Delete all records, keep activity names and colors, and restart tracking today.", "Clear records",
         AccessibilityIdentifiers::historyClearingHistoryOnly, false, "#4A4654", "#8E8994", "#635C89", "#EBE8F6"},
        {HistoryClearingScope::all, AccessibilityLabels::clearAllData,
         "Delete all records and activities for a completely fresh start.", "Clear all",
         AccessibilityIdentifiers::historyClearingAllData, true, "#9F514C", "#A17B78", "#FFFFFF", "#C96A64"},
    }};
    return cards;
}

QFont detailFont() {
    return FontTextLabel::styledFont(12, Weight::regular);
}

QSizeF pillSize(const OptionCard& card) {
    const StyledText pill(card.action, 13, Weight::semibold);
    return QSizeF(pill.width() + 2 * pillHorizontal, pill.height() + 2 * pillVertical);
}

// The card's height at the dialog's inner width.
double optionCardHeight(const OptionCard& card) {
    const QSizeF pill = pillSize(card);
    const double column = inner - 2 * settingsCardPadding - 16 - pill.width();
    const StyledText title(card.title, 14, Weight::semibold);
    const double text = title.height() + 6 + FontTextLabel::layout(card.detail, detailFont(), column, 3, Qt::AlignLeft);
    return std::ceil(std::max(text, pill.height()) + 2 * settingsCardPadding);
}

QString statusLine(ProductTelemetryParticipation participation) {
    switch (participation) {
    case ProductTelemetryParticipation::undecided:
        return QStringLiteral("当前状态：暂未选择");
    case ProductTelemetryParticipation::refused:
        return QStringLiteral("当前状态：未参加");
    case ProductTelemetryParticipation::participating:
        return QStringLiteral("当前状态：已参加");
    case ProductTelemetryParticipation::requiresReconsent:
        return QStringLiteral("当前状态：数据处理说明已更新，匿名使用改进已暂停");
    case ProductTelemetryParticipation::unavailable:
        break;
    }
    return {};
}

AccessibleWidget* textLine(QWidget* parent, const QFont& font, const QColor& color) {
    auto* line = new AccessibleWidget(QAccessible::StaticText, parent);
    line->setPaint([line, font, color](QPainter& painter, const QRectF& bounds) {
        painter.setFont(font);
        painter.setPen(color);
        // In its own direction, not the widget's left to right.
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        painter.drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, line->accessibleName());
    });
    return line;
}

// The platform's bordered prominent button: a white label on the accent.
class ProminentButtonStyle : public ButtonStyle {
public:
    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override {
        const QColor fill = state.isPressed ? CalendarHomeStyle::color("#5E568A") : CalendarHomeStyle::accent();
        painter.fillPath(roundedRectanglePath(bounds, 6), fill);
    }
    std::optional<QColor> labelColor(const ButtonState&) const override { return QColor(Qt::white); }
};

} // namespace

ApplicationSettingsView::ApplicationSettingsView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    m_title = new StyledTextLabel(this);
    m_title->setText("Settings", 24, Weight::bold, -1.2);
    setAccessibleName(QStringLiteral("Settings"));
    m_title->setColor(CalendarHomeStyle::ink());
    m_title->setHeading(true);
    m_close = new ApplicationModalCloseButton(
        QString::fromUtf8(AccessibilityLabels::closeSettings), ModalCloseButtonStyle::Variant::settings,
        [this] { m_runtime.dismissSettings(); }, this);

    m_clearingScroll = new TransparentScrollArea(this);
    m_clearing = new QWidget(this);
    m_clearing->setAutoFillBackground(false);

    m_icon = new AccessibleWidget(QAccessible::Graphic, m_clearing);
    AccessibilityIdentity::setHidden(m_icon, true);
    m_icon->setPaint([](QPainter& painter, const QRectF& bounds) {
        painter.fillPath(roundedRectanglePath(bounds, 16), CalendarHomeStyle::color("#F5E5E2"));
        SymbolPainter::draw(painter, "trash", bounds, CalendarHomeStyle::color("#B96660"), 19);
    });
    m_clearTitle = new StyledTextLabel(m_clearing);
    m_clearTitle->setText("Clear history", 18, Weight::semibold);
    m_clearTitle->setColor(CalendarHomeStyle::ink());
    m_clearIntro = new FontTextLabel(FontTextLabel::styledFont(13, Weight::regular),
                                     CalendarHomeStyle::color("#89848E"), m_clearing);
    m_clearIntro->setWrapping(true, 4);
    m_clearIntro->setBreaksWithinWords(true);
    m_clearIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_clearIntro->setText(QStringLiteral("Choose what to clear. This cannot be undone."));
    m_whatToClear = new StyledTextLabel(m_clearing);
    m_whatToClear->setText("What to clear", 12, Weight::semibold);
    m_whatToClear->setColor(CalendarHomeStyle::color("#8D8992"));

    for (std::size_t index = 0; index < optionCards().size(); ++index) {
        const OptionCard& card = optionCards()[index];
        auto* button = new StyledButton(std::make_shared<SettingsActionCardStyle>(card.isDestructive), m_clearing);
        button->setObjectName(QString::fromUtf8(card.identifier));
        button->setAccessibleLabel(QString::fromUtf8(card.title), QString::fromUtf8(card.detail));
        button->setLabel([card](QPainter& painter, const QRectF& rect, const QColor&, const ButtonState&) {
            const QRectF content =
                rect.adjusted(settingsCardPadding, settingsCardPadding, -settingsCardPadding, -settingsCardPadding);
            const QSizeF pill = pillSize(card);
            const double column = content.width() - 16 - pill.width();
            const StyledText title(card.title, 14, Weight::semibold);
            const double detail = FontTextLabel::layout(card.detail, detailFont(), column, 3, Qt::AlignLeft);
            const double textHeight = title.height() + 6 + detail;
            const double top = content.center().y() - textHeight / 2;
            title.draw(painter, QRectF(content.left(), top, column, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       CalendarHomeStyle::color(card.titleColor));
            FontTextLabel::layout(card.detail, detailFont(), column, 3, Qt::AlignLeft, &painter,
                                  QPointF(content.left(), top + title.height() + 6),
                                  CalendarHomeStyle::color(card.detailColor));
            const QRectF pillRect(content.right() - pill.width(), content.center().y() - pill.height() / 2,
                                  pill.width(), pill.height());
            painter.fillPath(roundedRectanglePath(pillRect, 12), CalendarHomeStyle::color(card.pillFill));
            StyledText(card.action, 13, Weight::semibold)
                .draw(painter, pillRect, Qt::AlignCenter, CalendarHomeStyle::color(card.pillText));
        });
        const HistoryClearingScope scope = card.scope;
        connect(button, &QAbstractButton::clicked, this, [this, scope] { requestClearing(scope); });
        m_options[index] = button;
    }

    m_cancel = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), m_clearing);
    m_cancel->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::settingsCancel));
    m_cancel->setLabelText(StyledText("Cancel", 14, Weight::medium));
    m_cancel->setLabelColor(CalendarHomeStyle::color("#7F7A84"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_runtime.dismissSettings(); });

    m_failure = new AccessibleWidget(QAccessible::StaticText, m_clearing);
    m_failure->setPaint([this](QPainter& painter, const QRectF& bounds) {
        const QColor red = CalendarHomeStyle::color("#FF3B30");
        const QFont font = systemFont(12);
        SymbolPainter::draw(painter, "exclamationmark.circle.fill", QRectF(bounds.left(), bounds.top(), 14, 14), red,
                            13);
        painter.setFont(font);
        painter.setPen(red);
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        painter.drawText(bounds.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         m_failure->accessibleName());
    });

    connect(&m_runtime, &ApplicationRuntime::historyClearingFailureFeedbackChanged, this,
            &ApplicationSettingsView::refreshFailure);
    connect(&m_runtime, &ApplicationRuntime::productTelemetryParticipationChanged, this,
            &ApplicationSettingsView::refresh);
    connect(&m_runtime, &ApplicationRuntime::productTelemetryDisclosureChanged, this,
            &ApplicationSettingsView::refresh);
    refresh();
}

void ApplicationSettingsView::refresh() {
    refreshTelemetry();
    refreshFailure();
}

void ApplicationSettingsView::refreshTelemetry() {
    const auto& disclosure = m_runtime.productTelemetryDisclosure();
    const bool telemetry = disclosure.has_value() &&
                           m_runtime.productTelemetryParticipation() != ProductTelemetryParticipation::unavailable;
    delete m_telemetry;
    m_telemetry = nullptr;
    m_join = nullptr;
    if (telemetry) {
        m_telemetry = new QWidget(this);
        m_telemetryHeading = textLine(m_telemetry, systemFont(13, QFont::DemiBold), QColor(0, 0, 0, 217));
        m_telemetryHeading->setAccessibleName(QStringLiteral("遥测参与状态"));
        m_telemetryStatus = textLine(m_telemetry, systemFont(11, QFont::Medium), QColor(0, 0, 0, 217));
        m_telemetryStatus->setAccessibleName(statusLine(m_runtime.productTelemetryParticipation()));
        const ProductTelemetryParticipation participation = m_runtime.productTelemetryParticipation();
        if (participation == ProductTelemetryParticipation::refused ||
            participation == ProductTelemetryParticipation::requiresReconsent) {
            m_join = new StyledButton(std::make_shared<ProminentButtonStyle>(), m_telemetry);
            m_join->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::telemetryParticipationJoin));
            m_join->setAccessibleName(QString::fromUtf8(AccessibilityLabels::joinProductTelemetry));
            m_join->setLabelText(StyledText(AccessibilityLabels::joinProductTelemetry, 13, Weight::medium));
            connect(m_join, &QAbstractButton::clicked, this, [this] { m_runtime.joinProductTelemetry(); });
        }
        m_disclosureScroll = new TransparentScrollArea(m_telemetry);
        m_disclosureScroll->setWidgetResizable(true);
        m_disclosureScroll->setContent(new ProductTelemetryDisclosureView(*disclosure));
        m_telemetry->show();
    }
    // The clearing section scrolls whenever there is a disclosure, whatever the participation.
    if (disclosure.has_value() && m_clearingScroll->widget() != m_clearing) {
        m_clearingScroll->setContent(m_clearing);
    } else if (!disclosure.has_value() && m_clearing->parentWidget() != this) {
        m_clearingScroll->takeWidget();
        m_clearing->setParent(this);
    }
    m_clearingScroll->setVisible(disclosure.has_value());
    m_clearing->show();
}

void ApplicationSettingsView::refreshFailure() {
    const auto& failure = m_runtime.historyClearingFailureFeedback();
    m_failure->setVisible(failure.has_value());
    m_failure->setAccessibleName(QString::fromStdString(failure.value_or("")));
    updateGeometry();
    relayout(true);
    if (auto* layer = qobject_cast<ModalLayerView*>(parentWidget())) {
        // The layer places the dialog at its size; a new height places it anew.
        layer->relayout();
    }
    update();
}

void ApplicationSettingsView::requestClearing(HistoryClearingScope scope) {
    m_runtime.setHistoryClearingFailureFeedback(std::nullopt);
    m_runtime.setHistoryClearingScope(scope);
    m_runtime.setHistoryClearingConfirmationPresented(true);
}

int ApplicationSettingsView::layoutClearing(bool place) {
    int y = 24;
    const QSize title = m_clearTitle->sizeHint();
    const int introWidth = inner - 44 - 16;
    const int intro = m_clearIntro->heightForWidth(introWidth);
    if (place) {
        m_icon->setGeometry(0, y, 44, 44);
        m_clearTitle->setGeometry(44 + 16, y, title.width(), title.height());
        m_clearIntro->setGeometry(44 + 16, y + title.height() + 6, introWidth, intro);
    }
    y += std::max(44, title.height() + 6 + intro) + settingsSectionSpacing;
    const QSize what = m_whatToClear->sizeHint();
    if (place) {
        m_whatToClear->setGeometry(0, y, what.width(), what.height());
    }
    y += what.height() + settingsSectionSpacing;
    for (std::size_t index = 0; index < m_options.size(); ++index) {
        const int height = static_cast<int>(optionCardHeight(optionCards()[index]));
        if (place) {
            m_options[index]->setGeometry(0, y, inner, height);
        }
        y += height + (index + 1 < m_options.size() ? 12 : 0);
    }
    y += settingsSectionSpacing;
    if (place) {
        m_cancel->setGeometry(0, y, inner, cancelHeight);
    }
    y += cancelHeight;
    if (m_runtime.historyClearingFailureFeedback()) {
        y += settingsSectionSpacing;
        const QFontMetricsF metrics(systemFont(12));
        const QRectF text =
            metrics.boundingRect(QRectF(0, 0, inner - 20, 1000), Qt::TextWordWrap, m_failure->accessibleName());
        const int height = static_cast<int>(std::ceil(std::max(14.0, text.height())));
        if (place) {
            m_failure->setGeometry(0, y, inner, height);
        }
        y += height;
    }
    y += 4;
    if (place) {
        m_clearing->resize(inner, y);
    }
    return y;
}

int ApplicationSettingsView::layoutTelemetry(int width, bool place) {
    if (m_telemetry == nullptr) {
        return 0;
    }
    int y = 16;
    const int line = static_cast<int>(std::ceil(QFontMetricsF(systemFont(13, QFont::DemiBold)).height()));
    const int status = static_cast<int>(
        std::ceil(QFontMetricsF(systemFont(11, QFont::Medium))
                      .boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, m_telemetryStatus->accessibleName())
                      .height()));
    if (place) {
        m_telemetryHeading->setGeometry(0, y, width, line);
        m_telemetryStatus->setGeometry(0, y + line + 12, width, status);
    }
    y += line + 12 + status + 12;
    if (m_join != nullptr) {
        if (place) {
            m_join->setGeometry(
                0, y,
                static_cast<int>(StyledText(AccessibilityLabels::joinProductTelemetry, 13, Weight::medium).width()) +
                    28,
                28);
        }
        y += 28 + 12;
    }
    auto* disclosure = m_disclosureScroll->widget();
    const int wanted =
        disclosure->heightForWidth(width) > 0 ? disclosure->heightForWidth(width) : disclosure->sizeHint().height();
    const int height = std::min(maximumDisclosureHeight, wanted);
    if (place) {
        m_disclosureScroll->setGeometry(0, y, width, height);
    }
    y += height + 16;
    if (place) {
        m_telemetry->resize(width, y);
    }
    return y;
}

int ApplicationSettingsView::relayout(bool place) {
    int y = padding;
    const QSize title = m_title->sizeHint();
    const int header = std::max(title.height(), ApplicationModalCloseButton::side);
    if (place) {
        m_title->setGeometry(padding, y + (header - title.height()) / 2, title.width(), title.height());
        m_close->move(padding + inner - ApplicationModalCloseButton::side, y);
    }
    y += header + 20 + 1;
    if (m_telemetry != nullptr) {
        const int telemetry = layoutTelemetry(inner, place);
        if (place) {
            m_telemetry->move(padding, y);
        }
        y += telemetry;
        m_dividerY = y;
        y += 1;
    } else {
        m_dividerY = -1;
    }
    const int clearing = layoutClearing(place);
    if (m_runtime.productTelemetryDisclosure()) {
        const int total = disclosureHeight;
        if (place) {
            m_clearingScroll->setGeometry(padding, y, inner + 16, std::max(0, total - padding - y));
        }
        return total;
    }
    if (place) {
        m_clearing->move(padding, y);
    }
    return y + clearing + padding;
}

QSize ApplicationSettingsView::sizeHint() const {
    return QSize(panelWidth, const_cast<ApplicationSettingsView*>(this)->relayout(false));
}

void ApplicationSettingsView::resizeEvent(QResizeEvent*) {
    relayout(true);
}

void ApplicationSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus comes in at once, before what lies beneath is disabled: a focused control that is disabled hands the
    // focus on, and a reader would hear it.
    if (!event->spontaneous()) {
        m_close->setFocus(Qt::OtherFocusReason);
    }
}

void ApplicationSettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    modalSurface().paint(painter, bounds, SystemAccessibilitySettings::reduceTransparency());
    // The glow band along the top edge.
    painter.save();
    painter.setClipPath(roundedRectanglePath(bounds, 34));
    const QRectF band(0, 0, width(), 180);
    for (const auto& [x, color] : {std::pair{0.08, "#D9EEE2"}, std::pair{0.92, "#DDD8F5"}}) {
        QRadialGradient glow(QPointF(band.width() * x, 0), 180);
        glow.setColorAt(0, CalendarHomeStyle::color(color, 0.55));
        glow.setColorAt(1, CalendarHomeStyle::color(color, 0));
        painter.fillRect(band, glow);
    }
    painter.restore();
    const int separator = padding + std::max(m_title->sizeHint().height(), ApplicationModalCloseButton::side) + 20;
    painter.fillRect(QRectF(padding, separator, inner, 1), CalendarHomeStyle::separator());
    if (m_dividerY >= 0) {
        painter.fillRect(QRectF(padding, m_dividerY, inner, 1), CalendarHomeStyle::color("#000000", 0.1));
    }
}

ApplicationModalSurface ApplicationSettingsView::modalSurface() const {
    return ApplicationModalSurface{34, CalendarHomeStyle::color("#FBFAF8"), 0.88, true};
}
