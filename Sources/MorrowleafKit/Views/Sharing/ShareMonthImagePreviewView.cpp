#include "Views/Sharing/ShareMonthImagePreviewView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Platform/Task.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Sharing/Stage.h"
#include "Views/Sharing/Summary.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/ApplicationModalCloseButton.h"
#include "Views/Widgets/ApplicationToastView.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <variant>

using Weight = CalendarHomeTypography::Weight;
using namespace ShareMonthPreviewParts;

namespace {

constexpr int headerSide = 32;
constexpr int previewHeaderVertical = 20;
constexpr int contentPadding = 28;
constexpr int contentSpacing = 24;
constexpr int summaryWidth = 190;
constexpr int toastMaximumWidth = 440;
// The picture is kept at most this wide once decoded; the stage never shows it wider.
constexpr int decodedMaximumWidth = 1400;

// Decodes the PNG on a worker thread, no wider than the stage will ever show it.
Task<void> decodeInBackground(QPointer<QObject> owner, QByteArray png, std::function<void(QImage)> done) {
    auto work = [png = std::move(png)] {
        QImage image;
        image.loadFromData(png, "PNG");
        if (!image.isNull() && image.width() > decodedMaximumWidth) {
            image = image.scaledToWidth(decodedMaximumWidth, Qt::SmoothTransformation);
        }
        return image;
    };
    auto decoding = runInBackground(std::move(work));
    QImage image = co_await decoding;
    if (!owner.isNull()) {
        done(std::move(image));
    }
}

} // namespace

ShareMonthImagePreviewView::ShareMonthImagePreviewView(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    m_eyebrow = new StyledTextLabel(CalendarHomeStyle::color("#8981AA"), this);
    m_eyebrow->setText("SHAREABLE MONTH", 11, Weight::semibold, 1.76);
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_title = new StyledTextLabel(this);
    m_title->setHeading(true);
    m_title->setColor(CalendarHomeStyle::ink());
    m_title->setText("Your month in view", 24, Weight::bold, -1.2);
    setAccessibleName(QStringLiteral("Your month in view"));
    m_close = new ApplicationModalCloseButton(
        qText(AccessibilityLabels::closeImagePreview), ModalCloseButtonStyle::Variant::share,
        [this] { RuntimeAction::perform([this] { m_runtime.dismissShareImagePreview(); }); }, this);

    m_stage = new Stage(this);
    m_summary = new Summary(this);
    connect(m_summary->saveButton(), &QAbstractButton::clicked, this, &ShareMonthImagePreviewView::save);

    m_toast = new ApplicationToastView(this);
    m_toast->setObjectName(qText(AccessibilityIdentifiers::shareExportErrorToast));
    m_toast->setIcon("exclamationmark.circle.fill", CalendarHomeStyle::color("#C96A64"));
    m_toast->setTitleFont(systemFont(13, QFont::Medium));
    m_toast->setTitleColor(CalendarHomeStyle::ink());
    m_toast->setMaximumCapsuleWidth(toastMaximumWidth);
    m_toast->hide();
    connect(m_toast, &ApplicationToastView::presenceChanged, this, &ShareMonthImagePreviewView::relayout);

    const SharePreview& preview = m_runtime.sharePreview();
    connect(&preview, &SharePreview::stateChanged, this, &ShareMonthImagePreviewView::refresh);
    connect(&preview, &SharePreview::selectionIDChanged, this, &ShareMonthImagePreviewView::refresh);
    connect(&preview, &SharePreview::exportFailureChanged, this, &ShareMonthImagePreviewView::refreshFailure);
    // Ctrl+Shift+S saves, wherever the focus is in the window.
    QApplication::instance()->installEventFilter(this);
    refresh();
    refreshFailure();
}

ShareMonthImagePreviewView::~ShareMonthImagePreviewView() {
    QApplication::instance()->removeEventFilter(this);
}

StyledButton* ShareMonthImagePreviewView::saveButton() const {
    return m_summary->saveButton();
}

ApplicationModalSurface ShareMonthImagePreviewView::modalSurface() const {
    return ApplicationModalSurface{32, CalendarHomeStyle::color("#FFFFFF"), 0.8, false};
}

void ShareMonthImagePreviewView::refresh() {
    const SharePreview& preview = m_runtime.sharePreview();
    std::optional<VisibleShareMonth> month;
    std::optional<QByteArray> bytes;
    bool hasFailed = false;
    std::visit(
        [&](const auto& state) {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, SharePreview::Preparing>) {
                month = state.month;
            } else if constexpr (std::is_same_v<State, SharePreview::Ready>) {
                month = state.month;
                bytes = state.result.pngData;
            } else if constexpr (std::is_same_v<State, SharePreview::Failed>) {
                month = state.month;
                hasFailed = true;
            }
        },
        preview.state());

    if (bytes != m_decodedBytes) {
        m_decodedBytes = bytes;
        m_previewImage = QImage();
        if (bytes) {
            decode(*bytes);
        }
    }
    if (month != m_shownMonth) {
        m_shownMonth = month;
        if (month) {
            m_summary->setLegend(month->legend);
        }
    }
    QString imageLabel;
    if (month) {
        QStringList labels;
        for (const auto& label : month->contentAccessibilityLabels()) {
            labels << QString::fromStdString(label);
        }
        imageLabel = QStringLiteral("Month image, ") + labels.join(QStringLiteral(", "));
    }
    m_stage->setContent(m_previewImage, imageLabel, hasFailed);
    m_stage->setVisible(month.has_value());
    m_summary->setVisible(month.has_value());
    m_summary->saveButton()->setEnabled(preview.canExport());
}

void ShareMonthImagePreviewView::decode(const QByteArray& png) {
    const int token = ++m_decoding;
    decodeInBackground(QPointer<QObject>(this), png, [this, token](QImage image) {
        if (token == m_decoding) {
            m_previewImage = std::move(image);
            refresh();
        }
    });
}

void ShareMonthImagePreviewView::refreshFailure() {
    const auto& failure = m_runtime.sharePreview().exportFailure();
    const bool shown = failure.has_value();
    if (failure) {
        m_toast->setMessage(QString::fromStdString(failure->message));
    }
    const bool animated =
        !SystemAccessibilitySettings::isMotionReduced(m_runtime.configuration().reduceMotionOverride) && isVisible();
    m_toast->setShown(shown, animated);
    relayout();
}

void ShareMonthImagePreviewView::save() {
    if (!m_runtime.sharePreview().canExport()) {
        return;
    }
    RuntimeAction::start(m_runtime.saveSharePNG());
}

bool ShareMonthImagePreviewView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_S || key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = (widget != nullptr && widget->window() == window()) ||
                      (watched->isWindowType() && watched == window()->windowHandle());
    if (!ours) {
        return false;
    }
    // Taken while the button is disabled too: the shortcut is the button's, and it does nothing then.
    if (m_summary->saveButton()->isEnabled()) {
        save();
    }
    return true;
}

void ShareMonthImagePreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_close->setFocus(Qt::OtherFocusReason);
}

void ShareMonthImagePreviewView::resizeEvent(QResizeEvent*) {
    relayout();
}

void ShareMonthImagePreviewView::relayout() {
    const QSize eyebrow = m_eyebrow->sizeHint();
    const QSize title = m_title->sizeHint();
    const int titleBlock = eyebrow.height() + 4 + title.height();
    const int headerHeight =
        previewHeaderVertical + std::max(titleBlock, ApplicationModalCloseButton::side) + previewHeaderVertical;
    const int titleTop = (headerHeight - titleBlock) / 2;
    m_eyebrow->setGeometry(headerSide, titleTop, eyebrow.width(), eyebrow.height());
    m_title->setGeometry(headerSide, titleTop + eyebrow.height() + 4, title.width(), title.height());
    m_close->move(width() - headerSide - m_close->width(), (headerHeight - m_close->height()) / 2);

    // The toast lies centred over the header, coming down from the top edge as it fades in.
    const QSize toast = m_toast->sizeHint();
    const double centredTop = (headerHeight - toast.height()) / 2.0;
    const double top = centredTop - (1 - m_toast->presence()) * (centredTop + toast.height());
    m_toast->setGeometry((width() - toast.width()) / 2, static_cast<int>(std::lround(top)), toast.width(),
                         toast.height());

    m_separatorTop = headerHeight;
    const int contentTop = headerHeight + 1 + contentPadding;
    const int contentHeight = std::max(0, height() - contentTop - contentPadding);
    const int stageWidth = std::max(0, width() - 2 * contentPadding - contentSpacing - summaryWidth);
    m_stage->setGeometry(contentPadding, contentTop, stageWidth, contentHeight);
    m_summary->setGeometry(contentPadding + stageWidth + contentSpacing, contentTop, summaryWidth, contentHeight);
    update();
}

void ShareMonthImagePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    modalSurface().paint(painter, QRectF(rect()), SystemAccessibilitySettings::reduceTransparency());
    painter.fillRect(QRectF(0, m_separatorTop, width(), 1), CalendarHomeStyle::separator());
    if (m_stage->isVisible()) {
        DropShadow::paint(painter, roundedRectanglePath(QRectF(m_stage->geometry()), Stage::cornerRadius),
                          CalendarHomeStyle::color("#443D5B", 0.07), 15, QPointF(0, 6));
    }
}
