#include "Views/Sharing/ShareMonthImagePreviewView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/Task.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Style/ApplicationModalCloseButton.h"
#include "Views/Style/ApplicationPointingCursor.h"
#include "Views/Style/ApplicationPrimaryButtonStyle.h"
#include "Views/Style/ApplicationToastView.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/DropShadow.h"
#include "Views/Style/FontTextLabel.h"
#include "Views/Style/StyledButton.h"
#include "Views/Style/StyledTextLabel.h"
#include "Views/Style/SystemAccessibilitySettings.h"
#include "Views/Style/SystemFont.h"
#include "Views/Style/TransparentScrollArea.h"
#include "Views/Style/ViewAccessibility.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

using Weight = CalendarHomeTypography::Weight;

namespace {

constexpr int headerSide = 32;
constexpr int headerVertical = 20;
constexpr int contentPadding = 28;
constexpr int contentSpacing = 24;
constexpr int summaryWidth = 190;
constexpr double stageCornerRadius = 24;
constexpr double artworkCornerRadius = 20;
constexpr double artworkShare = 0.88;
constexpr int toastMaximumWidth = 440;
// The picture is kept at most this wide once decoded; the stage never shows it wider.
constexpr int decodedMaximumWidth = 1400;

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

StyledTextLabel* styledLabel(QWidget* parent, const QColor& color) {
    auto* label = new StyledTextLabel(parent);
    label->setColor(color);
    return label;
}

FontTextLabel* systemLabel(QWidget* parent, double size, QFont::Weight weight, const QColor& color) {
    auto* label = new FontTextLabel(parent);
    label->setFont(systemFont(size, weight));
    label->setColor(color);
    return label;
}

// A group that is one element containing its children, or ignoring them.
class ElementGroup : public QWidget, public AccessibleView {
public:
    explicit ElementGroup(QWidget* parent, bool ignoresChildren = false)
        : QWidget(parent), m_ignoresChildren(ignoresChildren) {}
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    bool ignoresAccessibleChildren() const override { return m_ignoresChildren; }

private:
    bool m_ignoresChildren;
};

// The platform's small indeterminate progress indicator: a ring of fading spokes that turns while shown.
class ProgressSpinner : public QWidget, public AccessibleView {
public:
    explicit ProgressSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % spokes;
            update();
        });
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        for (int spoke = 0; spoke < spokes; ++spoke) {
            const double angle = 2 * std::numbers::pi * spoke / spokes;
            const int age = (m_step - spoke + spokes) % spokes;
            painter.setPen(
                QPen(CalendarHomeStyle::color("#89848E", 1.0 - 0.8 * age / spokes), 1.8, Qt::SolidLine, Qt::RoundCap));
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + direction * 4.5, centre + direction * 8);
        }
    }

private:
    static constexpr int spokes = 8;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

namespace ShareMonthPreviewParts {

// The picture itself: one element labelled with the month's content, drawn scaled to its frame with rounded
// corners and a fine white border.
class Artwork : public QWidget, public AccessibleView {
public:
    explicit Artwork(QWidget* parent) : QWidget(parent) {
        setObjectName(qText(AccessibilityIdentifiers::sharePreviewArtwork));
    }

    void setImage(const QImage& image) {
        // Refreshes hand the same picture again; scaling it afresh is the costly part.
        if (image.cacheKey() == m_image.cacheKey()) {
            return;
        }
        m_image = image;
        m_scaled = QPixmap();
        update();
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull()) {
            return;
        }
        // Scaled once per size: the picture is far larger than its frame.
        const QSize target = size() * devicePixelRatioF();
        if (m_scaled.isNull() || m_scaled.size() != target) {
            m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(devicePixelRatioF());
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        const QPainterPath shape = roundedRectanglePath(bounds, artworkCornerRadius);
        painter.setClipPath(shape);
        painter.drawPixmap(QPointF(0, 0), m_scaled);
        painter.setClipping(false);
        strokeInside(painter, bounds, artworkCornerRadius, 1, CalendarHomeStyle::color("#FFFFFF", 0.9));
    }

private:
    QImage m_image;
    QPixmap m_scaled;
};

// The picture's area: a soft gradient with the picture fitted in it, or the waiting or the error state.
class Stage : public ElementGroup {
public:
    explicit Stage(QWidget* parent) : ElementGroup(parent) {
        setObjectName(qText(AccessibilityIdentifiers::sharePreviewImage));
        m_artwork = new Artwork(this);

        m_error = new ElementGroup(this);
        m_error->setObjectName(qText(AccessibilityIdentifiers::sharePreviewGenerationError));
        m_errorTitle = systemLabel(m_error, 14, QFont::DemiBold, CalendarHomeStyle::ink());
        m_errorTitle->setText(QStringLiteral("Image error"));
        m_errorTitle->setAlignment(Qt::AlignCenter);
        m_errorDetail = systemLabel(m_error, 13, QFont::Normal, CalendarHomeStyle::color("#89848E"));
        m_errorDetail->setText(QStringLiteral("Close this preview and try again."));
        m_errorDetail->setAlignment(Qt::AlignCenter);

        m_loading = new ElementGroup(this);
        m_loading->setObjectName(qText(AccessibilityIdentifiers::sharePreviewLoading));
        m_spinner = new ProgressSpinner(m_loading);
        m_loadingText = systemLabel(m_loading, 13, QFont::Normal, CalendarHomeStyle::color("#89848E"));
        m_loadingText->setText(QStringLiteral("Generating image\u2026"));
        m_loadingText->setAlignment(Qt::AlignCenter);
        setContent(QImage(), QString(), false);
    }

    // The first that applies: the picture, the error, the waiting state.
    void setContent(const QImage& image, const QString& imageLabel, bool hasFailed) {
        m_hasImage = !image.isNull();
        m_artwork->setImage(image);
        m_artwork->setAccessibleName(imageLabel);
        m_artwork->setVisible(m_hasImage);
        m_error->setVisible(!m_hasImage && hasFailed);
        m_loading->setVisible(!m_hasImage && !hasFailed);
        m_imageSize = image.size();
        relayout();
    }

    QRectF artworkFrame() const { return QRectF(m_artwork->geometry()); }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.setClipPath(roundedRectanglePath(bounds, stageCornerRadius));
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, CalendarHomeStyle::color("#FCFCFE"));
        gradient.setColorAt(0.5, CalendarHomeStyle::color("#EEE9FC"));
        gradient.setColorAt(1, CalendarHomeStyle::color("#DFF3EC"));
        painter.fillRect(bounds, gradient);
        if (m_hasImage) {
            DropShadow::paint(painter, roundedRectanglePath(artworkFrame(), artworkCornerRadius),
                              CalendarHomeStyle::color("#443D5B", 0.2), 18, QPointF(0, 10));
        }
    }

private:
    void relayout() {
        const QRectF bounds(rect());
        if (m_hasImage) {
            // A side of a point or less counts as one.
            const double imageWidth = std::max(1.0, static_cast<double>(m_imageSize.width()));
            const double imageHeight = std::max(1.0, static_cast<double>(m_imageSize.height()));
            const double scale =
                std::min(artworkShare * bounds.width() / imageWidth, artworkShare * bounds.height() / imageHeight);
            const QSizeF shown(scale * imageWidth, scale * imageHeight);
            m_artwork->setGeometry(
                QRectF(QPointF(bounds.center().x() - shown.width() / 2, bounds.center().y() - shown.height() / 2),
                       shown)
                    .toRect());
        }
        const int width = this->width();
        const int titleHeight = m_errorTitle->sizeHint().height();
        const int detailHeight = m_errorDetail->sizeHint().height();
        const int errorHeight = titleHeight + 16 + detailHeight;
        m_error->setGeometry(0, (height() - errorHeight) / 2, width, errorHeight);
        m_errorTitle->setGeometry(0, 0, width, titleHeight);
        m_errorDetail->setGeometry(0, titleHeight + 16, width, detailHeight);
        const int textHeight = m_loadingText->sizeHint().height();
        const int loadingHeight = m_spinner->height() + 12 + textHeight;
        m_loading->setGeometry(0, (height() - loadingHeight) / 2, width, loadingHeight);
        m_spinner->move((width - m_spinner->width()) / 2, 0);
        m_loadingText->setGeometry(0, m_spinner->height() + 12, width, textHeight);
        update();
    }

    Artwork* m_artwork;
    ElementGroup* m_error;
    FontTextLabel* m_errorTitle;
    FontTextLabel* m_errorDetail;
    ElementGroup* m_loading;
    ProgressSpinner* m_spinner;
    FontTextLabel* m_loadingText;
    bool m_hasImage = false;
    QSize m_imageSize;
};

// One activity of the month's legend: its colour, name and, once deleted, "Ended"; one element.
class LegendRow : public ElementGroup {
public:
    LegendRow(const VisibleShareLegendEntry& entry, QWidget* parent)
        : ElementGroup(parent, true), m_color(CalendarHomeStyle::color(entry.colorHex)) {
        setAccessibleName(QString::fromStdString(entry.accessibilityLabel()));
        m_name = systemLabel(this, 14, QFont::Medium, CalendarHomeStyle::ink());
        m_name->setText(QString::fromStdString(entry.activityName));
        m_name->setWrapping(true);
        m_name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (const auto status = entry.statusLabel()) {
            m_status = styledLabel(this, CalendarHomeStyle::color("#89848E"));
            m_status->setText(*status, 11, Weight::regular);
        }
    }

    int layOut(int width) {
        const int left = 10 + 8;
        const int nameWidth = std::max(0, width - left);
        const int nameHeight = m_name->heightForWidth(nameWidth);
        m_name->setGeometry(left, 0, nameWidth, nameHeight);
        int height = nameHeight;
        if (m_status != nullptr) {
            const QSize status = m_status->sizeHint();
            m_status->setGeometry(left, nameHeight + 3, status.width(), status.height());
            height += 3 + status.height();
        }
        return std::max(height, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(0, 4, 10, 10));
    }

private:
    QColor m_color;
    FontTextLabel* m_name;
    StyledTextLabel* m_status = nullptr;
};

// The month's count of activities, their legend in a scroll area and the Save PNG button.
class Summary : public ElementGroup {
public:
    explicit Summary(QWidget* parent) : ElementGroup(parent) {
        setObjectName(qText(AccessibilityIdentifiers::sharePreviewSummary));
        m_eyebrow = styledLabel(this, CalendarHomeStyle::color("#817C9A"));
        m_eyebrow->setText("THIS MONTH", 11, Weight::semibold, 1.65);
        AccessibilityIdentity::setHidden(m_eyebrow, true);
        m_count = styledLabel(this, CalendarHomeStyle::color("#4C4960"));
        m_unit = styledLabel(this, CalendarHomeStyle::color("#777380"));

        m_scroll = new TransparentScrollArea(this);
        m_legend = new QWidget();
        m_scroll->setContent(m_legend);
        // The rows follow the viewport's width.
        m_scroll->viewport()->installEventFilter(this);
        m_empty = new FontTextLabel(m_legend);
        m_empty->setFont(FontTextLabel::styledFont(13, Weight::regular));
        m_empty->setColor(CalendarHomeStyle::color("#777380"));
        m_empty->setText(QStringLiteral("No activity records this month"));
        m_empty->setWrapping(true);
        m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        m_save = new StyledButton(std::make_shared<ApplicationPrimaryButtonStyle>(), this);
        m_save->setAccessibleLabel(qText(AccessibilityLabels::saveImage));
        m_save->setLabelText(StyledText("Save PNG", 14, Weight::semibold));
        applicationPointingCursor(m_save);
    }

    StyledButton* saveButton() const { return m_save; }

    void setLegend(const std::vector<VisibleShareLegendEntry>& legend) {
        const auto count = static_cast<std::int64_t>(legend.size());
        m_count->setText(std::to_string(count), 36, Weight::semibold, -2);
        m_unit->setText(count == 1 ? "activity recorded" : "activities recorded", 14, Weight::regular);
        for (LegendRow* row : m_rows) {
            delete row;
        }
        m_rows.clear();
        for (const auto& entry : legend) {
            auto* row = new LegendRow(entry, m_legend);
            row->show();
            m_rows.push_back(row);
        }
        m_empty->setVisible(legend.empty());
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
            layOutLegend();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, CalendarHomeStyle::color("#EBE8FC", 0.8));
        gradient.setColorAt(1, CalendarHomeStyle::color("#E6F4EB", 0.8));
        painter.fillPath(roundedRectanglePath(bounds, 24), gradient);
        painter.fillRect(m_rule, CalendarHomeStyle::color("#FFFFFF", 0.7));
        // The button's shadow reaches beyond the button: drawn here, beneath it.
        ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_save->geometry()));
    }

private:
    void relayout() {
        const int padding = 20;
        const int inner = std::max(0, width() - 2 * padding);
        int top = padding;
        const auto place = [&](QWidget* widget, int height) {
            widget->setGeometry(padding, top, inner, height);
            top += height;
        };
        place(m_eyebrow, m_eyebrow->sizeHint().height());
        top += 16;
        place(m_count, m_count->sizeHint().height());
        place(m_unit, m_unit->sizeHint().height());
        top += 20;
        m_rule = QRectF(padding, top, inner, 1);
        top += 1 + 20;
        const int buttonHeight = static_cast<int>(std::ceil(StyledText("Save PNG", 14, Weight::semibold).height() +
                                                            2 * ApplicationPrimaryButtonStyle::verticalInset));
        const int buttonTop = height() - padding - buttonHeight;
        m_save->setGeometry(padding, buttonTop, inner, buttonHeight);
        m_scroll->setGeometry(padding, top, inner, std::max(0, buttonTop - 20 - top));
        layOutLegend();
        update();
    }

    void layOutLegend() {
        const int legendWidth = m_scroll->viewport()->width();
        int legendHeight = 0;
        if (m_rows.empty()) {
            legendHeight = m_empty->heightForWidth(legendWidth);
            m_empty->setGeometry(0, 0, legendWidth, legendHeight);
        }
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            const int height = m_rows[index]->layOut(legendWidth);
            m_rows[index]->setGeometry(0, legendHeight, legendWidth, height);
            legendHeight += height + (index + 1 < m_rows.size() ? 12 : 0);
        }
        m_legend->resize(legendWidth, legendHeight);
    }

    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_count;
    StyledTextLabel* m_unit;
    QRectF m_rule;
    TransparentScrollArea* m_scroll;
    QWidget* m_legend;
    FontTextLabel* m_empty;
    std::vector<LegendRow*> m_rows;
    StyledButton* m_save;
};

} // namespace ShareMonthPreviewParts

using namespace ShareMonthPreviewParts;

namespace {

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
    m_eyebrow = styledLabel(this, CalendarHomeStyle::color("#8981AA"));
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
    const int headerHeight = headerVertical + std::max(titleBlock, ApplicationModalCloseButton::side) + headerVertical;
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
        DropShadow::paint(painter, roundedRectanglePath(QRectF(m_stage->geometry()), stageCornerRadius),
                          CalendarHomeStyle::color("#443D5B", 0.07), 15, QPointF(0, 6));
    }
}
