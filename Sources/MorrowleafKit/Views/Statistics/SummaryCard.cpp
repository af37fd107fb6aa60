/*
 * Paints one statistics card directly, without child widgets, in one of three layouts picked by
 * m_kind. setSummary stores the values, rebuilds the accessible name from them and asks for a
 * repaint. paintEvent then draws the background and title and hands the space below to the painter
 * for that kind. paintActivity also records where the activity name was drawn, and event() uses
 * that rectangle for the tooltip, so the tooltip follows the most recent paint.
 */
#include "Views/Statistics/SummaryCard.h"

#include "Platform/QtText.h"
#include "Presentation/Records/ApplicationText.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StatisticsProgressTrack.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/ToolTipFace.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace StatisticsViewParts {

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr double summaryCardPadding = 20;
constexpr double cardCornerRadius = 28;

} // namespace

// Both colours are converted once, here. The accessible name is not set until the first
// setSummary.
SummaryCard::SummaryCard(Kind kind, std::string title, std::string_view fill, std::string_view ink, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_title(std::move(title)), m_fill(CalendarHomeStyle::color(fill)),
      m_ink(CalendarHomeStyle::color(ink)) {}

void SummaryCard::setSummary(const VisibleStatisticsSummary& summary) {
    m_summary = summary;
    // The label is read from m_summary, so the assignment above has to come first. The accessible
    // name is a stored string and would keep the old figures if it were not set again here.
    setAccessibleName(qText(accessibilityLabel()));
    update();
}

std::string SummaryCard::accessibilityLabel() const {
    switch (m_kind) {
    case Kind::days: {
        const std::int64_t count = m_summary.recordingDayCount;
        return "Days recorded, " + std::to_string(count) + " " + std::string(ApplicationText::dayUnit(count));
    }
    // With 12 recorded days out of 30 the label ends in "recorded days 12/30". These counts are
    // spoken only; paintRate draws just the percentage text and the track.
    case Kind::rate:
        return "Recording rate, " + m_summary.recordingRateText + ", recorded days " +
               std::to_string(m_summary.recordedDayCount) + "/" + std::to_string(m_summary.reportingDayCount);
    case Kind::activity: {
        const auto& activity = m_summary.mostConsistentActivity;
        if (!activity) {
            return "Most consistent activity, No records yet";
        }
        // An ended activity named Reading with the text "80%" gives "Most consistent activity,
        // Reading, Ended, Recording rate 80%".
        return "Most consistent activity, " + activity->activityName + ", " + (activity->isEnded ? "Ended, " : "") +
               "Recording rate " + activity->primaryPercentageText;
    }
    }
    // Each Kind returns above; this is reached only by a value outside the enumeration.
    return {};
}

bool SummaryCard::event(QEvent* event) {
    // The activity is tested before the name rectangle because a new summary may have dropped it
    // while m_nameRect still dates from the last paint.
    if (event->type() == QEvent::ToolTip && m_kind == Kind::activity && m_summary.mostConsistentActivity) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Both the event's position and m_nameRect are in the widget's own coordinates; only the
        // tooltip's placement needs the global position.
        if (m_nameRect.contains(QPointF(help->pos()))) {
            ToolTipFace::show(help->globalPos(), qText(m_summary.mostConsistentActivity->activityName), this);
        } else {
            // A tooltip left over from the name is taken down when the pointer rests elsewhere on
            // the card.
            QToolTip::hideText();
        }
        // The event is finished either way, so QWidget's own tooltip handling does not run.
        return true;
    }
    return QWidget::event(event);
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    painter.fillPath(roundedRectanglePath(bounds, cardCornerRadius), CalendarHomeStyle::withOpacity(m_fill, 0.85));
    // The padding is taken from all four sides: a card 300 wide leaves 260 for the content, from
    // 20 to 280.
    const QRectF inner =
        bounds.adjusted(summaryCardPadding, summaryCardPadding, -summaryCardPadding, -summaryCardPadding);
    const StyledText title(m_title, 12, Weight::semibold);
    title.draw(painter, QRectF(inner.left(), inner.top(), inner.width(), title.height()), Qt::AlignLeft | Qt::AlignTop,
               CalendarHomeStyle::withOpacity(m_ink, 0.8));
    // The clip and the pens, brushes and fonts set by the kind's painter end at the matching
    // restore. The clip is the whole card and not `inner`, since the note in paintDays may run
    // into the padding.
    painter.save();
    painter.setClipRect(bounds);
    // The figure starts 8 below the title: with a title 15 high, at 20 + 15 + 8 = 43.
    const double top = inner.top() + title.height() + 8;
    switch (m_kind) {
    case Kind::days:
        paintDays(painter, inner, top);
        break;
    case Kind::rate:
        paintRate(painter, inner, top);
        break;
    case Kind::activity:
        paintActivity(painter, inner, top);
        break;
    }
    painter.restore();
}

void SummaryCard::paintDays(QPainter& painter, const QRectF& inner, double top) {
    const std::int64_t count = m_summary.recordingDayCount;
    const StyledText number(std::to_string(count), 40, Weight::semibold);
    // The same word the card's label speaks.
    const StyledText unit(ApplicationText::dayUnit(count), 18, Weight::medium);
    // Both on the first line's baseline.
    const double baseline = top + number.ascent();
    number.draw(painter, QRectF(inner.left(), baseline - number.ascent(), number.width(), number.height()),
                Qt::AlignLeft | Qt::AlignTop, m_ink);
    // The smaller text is lowered by the difference of the ascents. With ascents of 38 and 17 the
    // unit's rectangle starts 21 below the number's, and the letters stand on one line.
    unit.draw(painter, QRectF(inner.left() + number.width() + 4, baseline - unit.ascent(), unit.width(), unit.height()),
              Qt::AlignLeft | Qt::AlignTop, m_ink);
    const QFont font = FontTextLabel::styledFont(12, Weight::regular);
    painter.setFont(font);
    painter.setPen(CalendarHomeStyle::color("#76708C"));
    // In its own direction, not the card's left to right.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    // The note may wrap into the card's bottom padding.
    const QRectF note(inner.left(), top + number.height() + 8, inner.width(), height() - (top + number.height() + 8));
    painter.drawText(note, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Each date counts once, however much you do"));
}

void SummaryCard::paintRate(QPainter& painter, const QRectF& inner, double top) {
    const StyledText rate(m_summary.recordingRateText, 40, Weight::semibold);
    rate.draw(painter, QRectF(inner.left(), top, rate.width(), rate.height()), Qt::AlignLeft | Qt::AlignTop, m_ink);
    // The text above comes from recordingRateText and the track from recordingRate. Neither is
    // derived from the other here, so whoever fills the summary has to keep them in agreement.
    const StatisticsProgressTrack track{m_summary.recordingRate, CalendarHomeStyle::color("#7AB294"),
                                        CalendarHomeStyle::color("#FFFFFF", 0.7)};
    track.paint(painter,
                QRectF(inner.left(), top + rate.height() + 8 + 6, inner.width(), StatisticsProgressTrack::height));
}

// Draws a coloured dot, the activity's name and a caption, or a placeholder when there is no
// activity. Both cases update m_nameRect, which event() relies on.
void SummaryCard::paintActivity(QPainter& painter, const QRectF& inner, double top) {
    const auto& activity = m_summary.mostConsistentActivity;
    const QRectF line(inner.left(), top, inner.width(), 48);
    if (!activity) {
        const StyledText none("No records yet", 22, Weight::medium);
        none.draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter, m_ink);
        // An empty rectangle contains no point, so no earlier name's area outlives the
        // placeholder.
        m_nameRect = {};
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(CalendarHomeStyle::color(activity->colorHex));
    // Centred on the line's height: for a line from 43 to 91 the middle is 67, and the dot spans
    // 61 to 73.
    painter.drawEllipse(QRectF(line.left(), line.center().y() - 6, 12, 12));
    const QFont font = fontFor(systemFont(22, QFont::DemiBold), qText(activity->activityName));
    const QFontMetricsF metrics(font);
    // The dot's width and a gap of 10: with the line starting at 20 the name starts at 42.
    const double nameLeft = line.left() + 12 + 10;
    // The shortened copy serves for measuring only; drawLine below receives the full name with the
    // same font and the same right limit.
    const QString name = metrics.elidedText(qText(activity->activityName), Qt::ElideRight, line.right() - nameLeft);
    // Only as wide as the measured text, so the empty space after a short name shows no tooltip.
    // The height is the full line's, which is more than the letters take.
    m_nameRect = QRectF(nameLeft, line.top(), metrics.horizontalAdvance(name), line.height());
    FontTextLabel::drawLine(painter, QRectF(nameLeft, line.top(), line.right() - nameLeft, line.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, qText(activity->activityName), font, m_ink);
    // For an ended activity this reads "Ended · Recording rate 80%"; otherwise the first part is
    // left out.
    const std::string caption =
        std::string(activity->isEnded ? "Ended \u00B7 " : "") + "Recording rate " + activity->primaryPercentageText;
    const StyledText text(caption, 12, Weight::regular);
    text.draw(painter, QRectF(inner.left(), line.bottom() + 8, inner.width(), text.height()),
              Qt::AlignLeft | Qt::AlignTop, CalendarHomeStyle::color("#85818B"));
}

} // namespace StatisticsViewParts
