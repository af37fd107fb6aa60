/*
 * Shows the share picture, an error message or a waiting spinner, one at a time, on a rounded
 * gradient. The constructor builds the widgets for all three states once, and setContent then only
 * switches which of them is visible and hands the picture to the artwork child. Both setContent
 * and a resize go through relayout, which fits the picture, centres the messages and asks for a
 * repaint. paintEvent takes the place of the picture's shadow from the artwork's geometry, so the
 * layout has to be up to date before painting.
 */
#include "Views/Sharing/Stage.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Sharing/Artwork.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/ProgressSpinner.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace ShareMonthPreviewParts {

namespace {

// The share of the stage's width or height the picture takes.
constexpr double artworkShare = 0.88;

} // namespace

Stage::Stage(QWidget* parent) : AccessibleWidget(QAccessible::Grouping, parent) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::sharePreviewImage));
    m_artwork = new Artwork(this);

    m_error = new AccessibleWidget(QAccessible::Grouping, this);
    m_error->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::sharePreviewGenerationError));
    m_errorTitle = new FontTextLabel(systemFont(14, QFont::DemiBold), CalendarHomeStyle::ink(), m_error);
    m_errorTitle->setText(QStringLiteral("Image error"));
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorDetail = new FontTextLabel(systemFont(13, QFont::Normal), CalendarHomeStyle::color("#89848E"), m_error);
    m_errorDetail->setText(QStringLiteral("Close this preview and try again."));
    m_errorDetail->setAlignment(Qt::AlignCenter);

    m_loading = new AccessibleWidget(QAccessible::Grouping, this);
    m_loading->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::sharePreviewLoading));
    m_spinner = new ProgressSpinner(m_loading);
    m_loadingText = new FontTextLabel(systemFont(13, QFont::Normal), CalendarHomeStyle::color("#89848E"), m_loading);
    m_loadingText->setText(QStringLiteral("Generating image\u2026"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    // Starts in the waiting state: a null image without a failure hides the artwork and the error.
    setContent(QImage(), QString(), false);
}

// A picture wins over a failure: with an image given, hasFailed has no effect. The image flag and
// size are stored before relayout because it fits the artwork from them.
void Stage::setContent(const QImage& image, const QString& imageLabel, bool hasFailed) {
    m_hasImage = !image.isNull();
    m_artwork->setImage(image);
    m_artwork->setAccessibleName(imageLabel);
    m_artwork->setVisible(m_hasImage);
    m_error->setVisible(!m_hasImage && hasFailed);
    m_loading->setVisible(!m_hasImage && !hasFailed);
    m_imageSize = image.size();
    relayout();
}

QRectF Stage::artworkFrame() const {
    return QRectF(m_artwork->geometry());
}

void Stage::resizeEvent(QResizeEvent*) {
    relayout();
}

void Stage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setClipPath(roundedRectanglePath(bounds, cornerRadius));
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, CalendarHomeStyle::color("#FCFCFE"));
    gradient.setColorAt(0.5, CalendarHomeStyle::color("#EEE9FC"));
    gradient.setColorAt(1, CalendarHomeStyle::color("#DFF3EC"));
    painter.fillRect(bounds, gradient);
    if (m_hasImage) {
        // The stage paints the shadow because a child widget cannot draw outside its own
        // rectangle. The clip set above keeps the shadow inside the rounded corners.
        DropShadow::paint(painter, roundedRectanglePath(artworkFrame(), Artwork::cornerRadius),
                          CalendarHomeStyle::color("#443D5B", 0.2), 18, QPointF(0, 10));
    }
}

void Stage::relayout() {
    const QRectF bounds(rect());
    if (m_hasImage) {
        // A side of a point or less counts as one.
        const double imageWidth = std::max(1.0, static_cast<double>(m_imageSize.width()));
        const double imageHeight = std::max(1.0, static_cast<double>(m_imageSize.height()));
        // The tighter side decides, so the whole picture fits and keeps its proportions. A 1000 by
        // 2000 picture on a 500 by 500 stage gets min(0.44, 0.22) = 0.22 and is shown as 220 by
        // 440 at (140, 30). Nothing caps the scale at 1, so a small picture is enlarged.
        const double scale =
            std::min(artworkShare * bounds.width() / imageWidth, artworkShare * bounds.height() / imageHeight);
        const QSizeF shown(scale * imageWidth, scale * imageHeight);
        m_artwork->setGeometry(
            QRectF(QPointF(bounds.center().x() - shown.width() / 2, bounds.center().y() - shown.height() / 2), shown)
                .toRect());
    }
    // Both messages are placed whether or not they are visible. Each group is exactly as high as
    // its content and centred in the stage; its children use coordinates relative to the group,
    // hence their tops start at 0.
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
    // The shadow and gradient belong to the stage itself, so new content needs a repaint even when
    // the stage keeps its size.
    update();
}

} // namespace ShareMonthPreviewParts
