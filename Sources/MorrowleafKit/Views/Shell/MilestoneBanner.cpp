#include "Views/Shell/MilestoneBanner.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/PlainButtonStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPointer>

namespace {

constexpr int horizontalInset = 24;
constexpr int bannerItemSpacing = 16;
constexpr int bannerMinimumSpacer = 24;
constexpr int bannerCloseSide = 20;

// The platform's headline and body texts: 13 points, the headline semibold.
constexpr double textSize = 13;

// The platform's primary label colour.
QColor labelColor() {
    return CalendarHomeStyle::color("#000000", 0.85);
}

} // namespace

MilestoneBanner::MilestoneBanner(ApplicationRuntime& runtime, QWidget* parent) : QWidget(parent), m_runtime(runtime) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::milestoneBanner));
    setFixedHeight(bannerHeight);

    // One of ours, which never reads as not visible to a reader: the summary is set while the banner is hidden,
    // and a reader that read it then would leave it out once the banner shows.
    m_summary = new FontTextLabel(systemFont(textSize, QFont::DemiBold), labelColor(), this);
    // Aligned by its own direction, a right-to-left text would move to the right edge: it stays at the left.
    m_summary->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);

    const auto plain = std::make_shared<PlainButtonStyle>();
    m_share = new StyledButton(plain, this);
    m_share->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::milestoneBannerShare));
    m_share->setLabelColor(labelColor());
    connect(m_share, &QAbstractButton::clicked, this, &MilestoneBanner::share);

    m_close = new StyledButton(plain, this);
    m_close->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::milestoneBannerClose));
    m_close->setFixedSize(bannerCloseSide, bannerCloseSide);
    m_close->setLabelColor(labelColor());
    m_close->setLabel([](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        SymbolPainter::draw(painter, "xmark", rect, color, 13, SymbolPainter::Weight::semibold);
    });
    applicationPointingCursor(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &MilestoneBanner::close);
}

void MilestoneBanner::setBanner(const VisibleMilestoneBanner& banner) {
    if (m_banner == banner) {
        return;
    }
    m_banner = banner;
    const QString share = QString::fromStdString(banner.shareActionLabel);
    const QFont shareFont = systemFont(textSize, QFont::DemiBold);
    m_share->setAccessibleLabel(share);
    m_share->setLabel(
        [share, shareFont](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
            painter.setFont(shareFont);
            painter.setPen(color);
            painter.drawText(rect, Qt::AlignCenter, share);
        });
    const QFontMetrics metrics(shareFont);
    m_share->setFixedSize(metrics.horizontalAdvance(share) + 8, metrics.height() + 8);
    m_close->setAccessibleLabel(QString::fromStdString(banner.closeActionLabel));
    relayout();
}

void MilestoneBanner::share() {
    RuntimeAction::start(m_runtime.showMilestoneShareImagePreview(),
                         [runtime = QPointer<ApplicationRuntime>(&m_runtime)](const std::exception_ptr& error) {
                             try {
                                 std::rethrow_exception(error);
                             } catch (const MilestoneBannerHandlingError&) {
                                 if (!runtime.isNull()) {
                                     runtime->presentMilestoneBannerFailure();
                                 }
                             } catch (...) {
                                 // A cancelled or failed preview leaves no message.
                             }
                         });
}

void MilestoneBanner::close() {
    RuntimeAction::perform([this] { m_runtime.closeMilestoneBanner(); },
                           [this](const std::exception_ptr&) { m_runtime.presentMilestoneBannerFailure(); });
}

void MilestoneBanner::resizeEvent(QResizeEvent*) {
    relayout();
}

void MilestoneBanner::relayout() {
    const int right = width() - horizontalInset;
    m_close->move(right - m_close->width(), (bannerHeight - m_close->height()) / 2);
    m_share->move(m_close->x() - bannerItemSpacing - m_share->width(), (bannerHeight - m_share->height()) / 2);
    const int summaryWidth = std::max(0, m_share->x() - bannerMinimumSpacer - bannerItemSpacing - horizontalInset);
    // Cut at its end with an ellipsis where it is too wide, the whole of it its label.
    m_summary->setText(QString::fromStdString(m_banner.summary));
    const int summaryHeight = m_summary->sizeHint().height();
    m_summary->setGeometry(horizontalInset, (bannerHeight - summaryHeight) / 2, summaryWidth, summaryHeight);
}

void MilestoneBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QApplication::palette().color(QPalette::Window));
    // The platform's accent, not the pages' tint.
    painter.fillRect(rect(), CalendarHomeStyle::withOpacity(QApplication::palette().color(QPalette::Highlight), 0.14));
    painter.fillRect(QRect(0, bannerHeight - 1, width(), 1), CalendarHomeStyle::color("#000000", 0.1));
}
