#include "Views/Statistics/StatisticsView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Records/ApplicationText.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Statistics/StatisticsMonthSelector.h"
#include "Views/Style/ApplicationPointingCursor.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeBackground.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/DropShadow.h"
#include "Views/Style/FontTextLabel.h"
#include "Views/Style/PlainButtonStyle.h"
#include "Views/Style/StatisticsProgressTrack.h"
#include "Views/Style/StyledButton.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/StyledTextLabel.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Style/TransparentScrollArea.h"
#include "Views/Style/ViewAccessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <string>

using Weight = CalendarHomeTypography::Weight;

namespace {

// The content column.
constexpr int columnTopPadding = 28;
constexpr int columnSidePadding = 36;
constexpr int columnMaximumWidth = 1280;
constexpr int sectionSpacing = 24;
constexpr int lowerSpacing = 28;
constexpr int listMinimumWidth = 360;

// The mode region.
constexpr int modeRegionSpacing = 20;
constexpr int titleToControls = 16;
constexpr int titleBlockSpacing = 8;
constexpr int backSpacing = 6;
constexpr int controlsSpacing = 12;
constexpr int modeGroupPadding = 4;
constexpr int modeButtonPadding = 16;
constexpr int modeButtonHeight = 36;
constexpr double modeGroupCornerRadius = 12;

// The summary cards.
constexpr int cardSpacing = 16;
constexpr int cardHeight = 152;
constexpr double cardPadding = 20;
constexpr double cardCornerRadius = 28;

// The rows and the rules.
constexpr int listSpacing = 16;
constexpr int rowSpacing = 12;
constexpr double rowPadding = 20;
constexpr double rowLineSpacing = 14;
constexpr double rowCornerRadius = 24;
constexpr int dividerPadding = 6;
constexpr int emptyMinimumHeight = 260;
constexpr double rulesPadding = 24;
constexpr double rulesSpacing = 18;
constexpr double ruleSpacing = 5;
constexpr double rulesCornerRadius = 28;

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

int ceiling(double value) {
    return static_cast<int>(std::ceil(value));
}

StyledTextLabel* styledLabel(QWidget* parent, const QColor& color) {
    auto* label = new StyledTextLabel(parent);
    label->setColor(color);
    return label;
}

// The platform's plain button, without its focus ring.
class PlainUnringedButtonStyle : public PlainButtonStyle {
public:
    void drawOverlay(QPainter&, const QRectF&, const ButtonState&) const override {}
};

// Shows a child's tooltip while the pointer is over it: the text labels take no pointer events themselves.
bool showChildToolTip(QWidget* owner, QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    auto* help = static_cast<QHelpEvent*>(event);
    for (auto* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->toolTip().isEmpty() && child->geometry().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), child->toolTip(), owner);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

// The style of a wrapped rule detail or card note.
FontTextLabel* paragraph(QWidget* parent, double size, const QColor& color, double lineSpacing) {
    auto* label = new FontTextLabel(parent);
    label->setFont(FontTextLabel::styledFont(size, Weight::regular));
    label->setColor(color);
    label->setWrapping(true, lineSpacing);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

namespace StatisticsViewParts {

// The page heading: one line that shrinks to 0.7 of its size before it is cut, read as a heading.
class HeadingLabel : public StyledTextLabel {
public:
    explicit HeadingLabel(QWidget* parent) : StyledTextLabel(parent) { setHeading(true); }

    // Sets the text at `size` points, smaller where `width` is too narrow for it.
    void fit(const std::string& heading, double size, int width) {
        double fitted = size;
        const double natural = StyledText(heading, size, Weight::semibold, -0.06 * size).width();
        if (natural > width && natural > 0) {
            fitted = std::max(0.7 * size, size * width / natural);
        }
        if (heading != text() || fitted != m_size) {
            m_size = fitted;
            setText(heading, fitted, Weight::semibold, -0.06 * fitted);
        }
        m_frameHeight = ceiling(StyledText(heading, size, Weight::semibold).height());
    }

    int frameHeight() const { return m_frameHeight; }

private:
    double m_size = 0;
    int m_frameHeight = 0;
};

// One summary card: a title over its figure, one element labelled with both. Everything in it is drawn.
class SummaryCard : public QWidget, public AccessibleView {
public:
    enum class Kind { days, rate, activity };

    SummaryCard(Kind kind, std::string title, std::string_view fill, std::string_view ink, QWidget* parent)
        : QWidget(parent), m_kind(kind), m_title(std::move(title)), m_fill(CalendarHomeStyle::color(fill)),
          m_ink(CalendarHomeStyle::color(ink)) {}

    void setSummary(const VisibleStatisticsSummary& summary) {
        m_summary = summary;
        setAccessibleName(qText(accessibilityLabel()));
        update();
    }

    std::string accessibilityLabel() const {
        switch (m_kind) {
        case Kind::days: {
            const std::int64_t count = m_summary.recordingDayCount;
            return "Days recorded, " + std::to_string(count) + " " + std::string(ApplicationText::dayUnit(count));
        }
        case Kind::rate:
            return "Recording rate, " + m_summary.recordingRateText + ", recorded days " +
                   std::to_string(m_summary.recordedDayCount) + "/" + std::to_string(m_summary.reportingDayCount);
        case Kind::activity: {
            const auto& activity = m_summary.mostConsistentActivity;
            if (!activity) {
                return "Most consistent activity, No records yet";
            }
            return "Most consistent activity, " + activity->activityName + ", " + (activity->isEnded ? "Ended, " : "") +
                   "Recording rate " + activity->primaryPercentageText;
        }
        }
        return {};
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && m_kind == Kind::activity && m_summary.mostConsistentActivity) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (m_nameRect.contains(QPointF(help->pos()))) {
                QToolTip::showText(help->globalPos(), qText(m_summary.mostConsistentActivity->activityName), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF bounds(rect());
        painter.fillPath(roundedRectanglePath(bounds, cardCornerRadius), CalendarHomeStyle::withOpacity(m_fill, 0.85));
        const QRectF inner = bounds.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
        const StyledText title(m_title, 12, Weight::semibold);
        title.draw(painter, QRectF(inner.left(), inner.top(), inner.width(), title.height()),
                   Qt::AlignLeft | Qt::AlignTop, CalendarHomeStyle::withOpacity(m_ink, 0.8));
        painter.save();
        painter.setClipRect(bounds);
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

private:
    void paintDays(QPainter& painter, const QRectF& inner, double top) {
        const std::int64_t count = m_summary.recordingDayCount;
        const StyledText number(std::to_string(count), 40, Weight::semibold);
        // The same word the card's label speaks.
        const StyledText unit(ApplicationText::dayUnit(count), 18, Weight::medium);
        // Both on the first line's baseline.
        const double baseline = top + number.ascent();
        number.draw(painter, QRectF(inner.left(), baseline - number.ascent(), number.width(), number.height()),
                    Qt::AlignLeft | Qt::AlignTop, m_ink);
        unit.draw(painter,
                  QRectF(inner.left() + number.width() + 4, baseline - unit.ascent(), unit.width(), unit.height()),
                  Qt::AlignLeft | Qt::AlignTop, m_ink);
        const QFont font = FontTextLabel::styledFont(12, Weight::regular);
        painter.setFont(font);
        painter.setPen(CalendarHomeStyle::color("#76708C"));
        // The note may wrap into the card's bottom padding.
        const QRectF note(inner.left(), top + number.height() + 8, inner.width(),
                          height() - (top + number.height() + 8));
        painter.drawText(note, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Each date counts once, however much you do"));
    }

    void paintRate(QPainter& painter, const QRectF& inner, double top) {
        const StyledText rate(m_summary.recordingRateText, 40, Weight::semibold);
        rate.draw(painter, QRectF(inner.left(), top, rate.width(), rate.height()), Qt::AlignLeft | Qt::AlignTop, m_ink);
        const StatisticsProgressTrack track{m_summary.recordingRate, CalendarHomeStyle::color("#7AB294"),
                                            CalendarHomeStyle::color("#FFFFFF", 0.7)};
        track.paint(painter,
                    QRectF(inner.left(), top + rate.height() + 8 + 6, inner.width(), StatisticsProgressTrack::height));
    }

    void paintActivity(QPainter& painter, const QRectF& inner, double top) {
        const auto& activity = m_summary.mostConsistentActivity;
        const QRectF line(inner.left(), top, inner.width(), 48);
        if (!activity) {
            const StyledText none("No records yet", 22, Weight::medium);
            none.draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter, m_ink);
            m_nameRect = {};
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(CalendarHomeStyle::color(activity->colorHex));
        painter.drawEllipse(QRectF(line.left(), line.center().y() - 6, 12, 12));
        const QFont font = fontFor(systemFont(22, QFont::DemiBold), qText(activity->activityName));
        const QFontMetricsF metrics(font);
        const double nameLeft = line.left() + 12 + 10;
        const QString name = metrics.elidedText(qText(activity->activityName), Qt::ElideRight, line.right() - nameLeft);
        m_nameRect = QRectF(nameLeft, line.top(), metrics.horizontalAdvance(name), line.height());
        painter.setFont(font);
        painter.setPen(m_ink);
        painter.drawText(m_nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        const std::string caption =
            std::string(activity->isEnded ? "Ended \u00B7 " : "") + "Recording rate " + activity->primaryPercentageText;
        const StyledText text(caption, 12, Weight::regular);
        text.draw(painter, QRectF(inner.left(), line.bottom() + 8, inner.width(), text.height()),
                  Qt::AlignLeft | Qt::AlignTop, CalendarHomeStyle::color("#85818B"));
    }

    Kind m_kind;
    std::string m_title;
    QColor m_fill;
    QColor m_ink;
    VisibleStatisticsSummary m_summary;
    QRectF m_nameRect;
};

// A group that reads as one element, labelled and identified (a row, a region).
class ElementGroup : public QWidget, public AccessibleView {
public:
    using QWidget::QWidget;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
};

// The thin line between current and ended activities, one element.
class EndedDivider : public QWidget, public AccessibleView {
public:
    explicit EndedDivider(QWidget* parent) : QWidget(parent) {
        setObjectName(qText(AccessibilityIdentifiers::statisticsEndedDivider));
        setAccessibleName(qText(AccessibilityLabels::statisticsEndedDivider));
        setFixedHeight(1 + 2 * dividerPadding);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Separator; }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, dividerPadding, width(), 1), CalendarHomeStyle::color("#000000", 0.1));
    }
};

// One activity's card: its colour, name, the Ended badge, its percentage, its bar and its counts. The card's own
// element is labelled with the whole row; its texts are elements of their own.
class StatisticsRow : public ElementGroup {
public:
    StatisticsRow(const VisibleStatisticsRow& row, StatisticsMode mode, QWidget* parent)
        : ElementGroup(parent), m_fraction(row.primaryPercentage / 100),
          m_color(CalendarHomeStyle::color(row.colorHex)), m_isEnded(row.isEnded) {
        setObjectName(qText(AccessibilityIdentifiers::statisticsRowPrefix) + qText(row.activitySeriesID.uuidString()));
        setAccessibleName(qText(row.accessibilityLabel));
        const QColor detail = CalendarHomeStyle::color("#97939D");

        m_name = new FontTextLabel(this);
        m_name->setFont(systemFont(16, QFont::Medium));
        m_name->setColor(CalendarHomeStyle::ink());
        m_name->setText(qText(row.activityName));
        m_name->setToolTip(qText(row.activityName));
        if (m_isEnded) {
            m_badge = styledLabel(this, detail);
            m_badge->setText("Ended", 11, Weight::medium);
        }
        m_percentage = styledLabel(this, CalendarHomeStyle::ink());
        m_percentage->setText(row.primaryPercentageText, 18, Weight::semibold);
        m_percentage->setAccessibleLabel(qText(label(mode)) + QLatin1Char(' ') + qText(row.primaryPercentageText));
        m_recorded = styledLabel(this, detail);
        m_recorded->setText("Recorded days " + row.recordedDayFractionText, 12, Weight::regular);
        m_completion = styledLabel(this, detail);
        m_completion->setText("By completion " + row.degreeAdjustedPercentageText, 12, Weight::regular);
        m_partial = styledLabel(this, detail);
        m_partial->setText("Partial days " + std::to_string(row.partialRecordedDayCount), 11, Weight::regular);
    }

    // Places the texts for `width` and gives the card's height.
    int layOut(int width) {
        const int inner = width - 2 * static_cast<int>(rowPadding);
        const int left = static_cast<int>(rowPadding);
        const QSize percentage = m_percentage->sizeHint();
        const QSize name = m_name->sizeHint();
        const QSize badge = m_badge != nullptr ? m_badge->sizeHint() + QSize(16, 6) : QSize();
        const int titleHeight = std::max({12, name.height(), badge.height(), percentage.height()});
        int top = static_cast<int>(rowPadding);
        const int centre = top + titleHeight / 2;

        const int percentageLeft = left + inner - percentage.width();
        m_percentage->setGeometry(percentageLeft, centre - percentage.height() / 2, percentage.width(),
                                  percentage.height());
        const int nameLeft = left + 12 + 12;
        int nameRoom = percentageLeft - 8 - nameLeft;
        if (m_badge != nullptr) {
            nameRoom -= 12 + badge.width();
        }
        const int nameWidth = std::clamp(name.width(), 0, std::max(0, nameRoom));
        m_name->setGeometry(nameLeft, centre - name.height() / 2, nameWidth, name.height());
        if (m_badge != nullptr) {
            m_badgeFrame = QRect(nameLeft + nameWidth + 12, centre - badge.height() / 2, badge.width(), badge.height());
            m_badge->setGeometry(m_badgeFrame.adjusted(8, 3, -8, -3));
        }
        m_dot = QRectF(left, centre - 6, 12, 12);
        top += titleHeight + static_cast<int>(rowLineSpacing);
        m_track = QRectF(left, top, inner, StatisticsProgressTrack::height);
        top += static_cast<int>(StatisticsProgressTrack::height + rowLineSpacing);

        const QSize recorded = m_recorded->sizeHint();
        const QSize completion = m_completion->sizeHint();
        const int detailHeight = std::max(recorded.height(), completion.height());
        m_recorded->setGeometry(left, top + (detailHeight - recorded.height()) / 2, std::min(recorded.width(), inner),
                                recorded.height());
        m_completion->setGeometry(left + inner - completion.width(), top + (detailHeight - completion.height()) / 2,
                                  completion.width(), completion.height());
        top += detailHeight + static_cast<int>(rowLineSpacing);
        const QSize partial = m_partial->sizeHint();
        m_partial->setGeometry(left, top, partial.width(), partial.height());
        top += partial.height() + static_cast<int>(rowPadding);
        return top;
    }

protected:
    bool event(QEvent* event) override { return showChildToolTip(this, event) || QWidget::event(event); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(m_dot);
        if (m_badge != nullptr) {
            const QRectF capsule(m_badgeFrame);
            painter.fillPath(roundedRectanglePath(capsule, capsule.height() / 2), CalendarHomeStyle::mutedSurface());
        }
        const StatisticsProgressTrack track{m_fraction, m_color, CalendarHomeStyle::mutedSurface()};
        track.paint(painter, m_track);
    }

private:
    double m_fraction;
    QColor m_color;
    bool m_isEnded;
    FontTextLabel* m_name;
    StyledTextLabel* m_badge = nullptr;
    StyledTextLabel* m_percentage;
    StyledTextLabel* m_recorded;
    StyledTextLabel* m_completion;
    StyledTextLabel* m_partial;
    QRect m_badgeFrame;
    QRectF m_dot;
    QRectF m_track;
};

// The empty list: a symbol over a title and a description, centred.
class EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget* parent) : QWidget(parent) {
        m_title = new FontTextLabel(this);
        m_title->setFont(systemFont(17, QFont::Bold));
        m_title->setColor(CalendarHomeStyle::ink());
        m_title->setAlignment(Qt::AlignCenter);
        m_description = new FontTextLabel(this);
        m_description->setFont(systemFont(13, QFont::Normal));
        m_description->setColor(CalendarHomeStyle::color("#85818B"));
        m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_description->setWrapping(true, 2);
    }

    void setMode(StatisticsMode mode) {
        const bool monthly = mode == StatisticsMode::monthly;
        m_symbol = monthly ? "calendar.badge.minus" : "clock.badge.questionmark";
        m_title->setText(monthly ? QStringLiteral("No statistics for this month")
                                 : QStringLiteral("No all-time statistics yet"));
        m_description->setText(monthly ? QStringLiteral("No activities were tracked during this month")
                                       : QStringLiteral("Add an activity to see your statistics"));
        update();
    }

    int layOut(int width) {
        const int title = m_title->sizeHint().height();
        const int description = m_description->heightForWidth(width);
        const int content = symbolSide + 14 + title + 6 + description;
        const int height = std::max(emptyMinimumHeight, content);
        const int top = (height - content) / 2;
        m_symbolFrame = QRectF((width - symbolSide) / 2.0, top, symbolSide, symbolSide);
        m_title->setGeometry(0, top + symbolSide + 14, width, title);
        m_description->setGeometry(0, top + symbolSide + 14 + title + 6, width, description);
        return height;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolPainter::draw(painter, m_symbol, m_symbolFrame, CalendarHomeStyle::color("#85818B"), 40,
                            SymbolPainter::Weight::regular);
    }

private:
    static constexpr int symbolSide = 44;
    std::string_view m_symbol = "calendar.badge.minus";
    QRectF m_symbolFrame;
    FontTextLabel* m_title;
    FontTextLabel* m_description;
};

// The list region: its header, then the rows with the divider before the first ended one, or the empty state. It
// draws the cards' backgrounds and shadows, which reach beyond the cards.
class ListRegion : public QWidget {
public:
    explicit ListRegion(QWidget* parent) : QWidget(parent) {
        setObjectName(qText(AccessibilityIdentifiers::statisticsListRegion));
        m_title = styledLabel(this, CalendarHomeStyle::ink());
        m_title->setText("Your activity rhythm", 20, Weight::semibold);
        m_caption = styledLabel(this, CalendarHomeStyle::color("#8D8994"));
        // The range shown (a month or the whole history): a reader hears a new one, which the mode buttons and the
        // month selector choose without moving the focus.
        setAccessiblyLive(m_caption, true);
        m_empty = new EmptyState(this);
    }

    void setCaption(const std::string& caption) { m_caption->setText(caption, 12, Weight::regular); }

    void setRows(const std::vector<VisibleStatisticsRow>& rows, StatisticsMode mode) {
        for (QWidget* widget : m_items) {
            widget->hide();
            widget->deleteLater();
        }
        m_items.clear();
        m_cards.clear();
        m_empty->setVisible(rows.empty());
        m_empty->setMode(mode);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (rows[index].isEnded && index > 0 && !rows[index - 1].isEnded) {
                m_items.push_back(new EndedDivider(this));
            }
            auto* card = new StatisticsRow(rows[index], mode, this);
            m_items.push_back(card);
            m_cards.push_back(card);
        }
        for (QWidget* widget : m_items) {
            widget->show();
        }
    }

    int layOut(int width) {
        const QSize title = m_title->sizeHint();
        const QSize caption = m_caption->sizeHint();
        const int headerHeight = std::max(title.height(), caption.height());
        m_title->setGeometry(0, (headerHeight - title.height()) / 2, title.width(), title.height());
        m_caption->setGeometry(width - caption.width(), (headerHeight - caption.height()) / 2, caption.width(),
                               caption.height());
        int top = headerHeight + listSpacing;
        if (m_items.empty()) {
            const int height = m_empty->layOut(width);
            m_empty->setGeometry(0, top, width, height);
            return top + height;
        }
        for (std::size_t index = 0; index < m_items.size(); ++index) {
            QWidget* item = m_items[index];
            const int height = dynamic_cast<StatisticsRow*>(item) != nullptr
                                   ? static_cast<StatisticsRow*>(item)->layOut(width)
                                   : item->height();
            item->setGeometry(0, top, width, height);
            top += height + (index + 1 < m_items.size() ? rowSpacing : 0);
        }
        update();
        return top;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const StatisticsRow* card : m_cards) {
            const QRectF frame(card->geometry());
            if (!event->rect().intersects(card->geometry().adjusted(-12, -12, 12, 16))) {
                continue;
            }
            const QPainterPath shape = roundedRectanglePath(frame, rowCornerRadius);
            DropShadow::paint(painter, shape, CalendarHomeStyle::color("#3B3949", 0.04), 10, QPointF(0, 4));
            painter.fillPath(shape, CalendarHomeStyle::color("#FFFFFF", 0.8));
        }
    }

private:
    StyledTextLabel* m_title;
    StyledTextLabel* m_caption;
    EmptyState* m_empty;
    std::vector<QWidget*> m_items;
    std::vector<StatisticsRow*> m_cards;
};

// The nine counting rules on a muted panel.
class RulesRegion : public QWidget {
public:
    explicit RulesRegion(QWidget* parent) : QWidget(parent) {
        setObjectName(qText(AccessibilityIdentifiers::statisticsRulesRegion));
        m_eyebrow = styledLabel(this, CalendarHomeStyle::color("#8B8793"));
        m_eyebrow->setText("HOW IT'S COUNTED", 11, Weight::semibold, 1.4);
        AccessibilityIdentity::setHidden(m_eyebrow, true);
        m_heading = styledLabel(this, CalendarHomeStyle::ink());
        m_heading->setText("How it works", 24, Weight::bold, -1.2);
        for (auto& rule : m_rules) {
            rule.title = styledLabel(this, CalendarHomeStyle::color("#44434D"));
            rule.detail = paragraph(this, 13, CalendarHomeStyle::color("#77747D"), 4);
        }
        setMode(StatisticsMode::monthly);
    }

    void setMode(StatisticsMode mode) {
        const bool monthly = mode == StatisticsMode::monthly;
        const std::array<std::pair<std::string, const char*>, 9> texts{{
            {"Days recorded", "Dates with a record in the selected period, counting each date only once."},
            {"Recording rate",
             "Total recorded activity days divided by total eligible tracking days, including ended activities."},
            {"Most consistent activity",
             "The activity with the highest recording rate. Ties favor a longer tracking history."},
            {"Tracking start", "An activity starts counting on the day it is created. Clearing history restarts "
                               "tracking from the day it is cleared."},
            {"Tracking end", "A deleted activity stops counting on its deletion date."},
            {"Tracking days", monthly ? "Days are counted within the selected month, from tracking start through "
                                        "today or tracking end. Both the first and last day count."
                                      : "Days are counted from tracking start through today or tracking end. Both the "
                                        "first and last day count."},
            {std::string(label(mode)), "Partial and complete records each count as one recorded day."},
            {"By completion", "Partial records count as 0.5; complete records count as 1."},
            {"Partial days", "Days with partial records are shown separately."},
        }};
        for (std::size_t index = 0; index < texts.size(); ++index) {
            m_rules[index].title->setText(texts[index].first, 14, Weight::semibold);
            m_rules[index].detail->setText(QString::fromUtf8(texts[index].second));
        }
    }

    int layOut(int width) {
        const int left = static_cast<int>(rulesPadding);
        const int inner = width - 2 * left;
        int top = static_cast<int>(rulesPadding);
        const auto place = [&](QWidget* widget, int height, double spacing) {
            widget->setGeometry(left, top, inner, height);
            top += height + static_cast<int>(spacing);
        };
        place(m_eyebrow, m_eyebrow->sizeHint().height(), rulesSpacing);
        place(m_heading, m_heading->sizeHint().height(), rulesSpacing);
        for (std::size_t index = 0; index < m_rules.size(); ++index) {
            place(m_rules[index].title, m_rules[index].title->sizeHint().height(), ruleSpacing);
            place(m_rules[index].detail, m_rules[index].detail->heightForWidth(inner),
                  index + 1 < m_rules.size() ? rulesSpacing : 0);
        }
        return top + static_cast<int>(rulesPadding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRectanglePath(QRectF(rect()), rulesCornerRadius), CalendarHomeStyle::mutedSurface());
    }

private:
    struct Rule {
        StyledTextLabel* title = nullptr;
        FontTextLabel* detail = nullptr;
    };
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_heading;
    std::array<Rule, 9> m_rules{};
};

} // namespace StatisticsViewParts

using namespace StatisticsViewParts;

namespace {

// The mode buttons' track.
class ModeGroup : public ElementGroup {
public:
    using ElementGroup::ElementGroup;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRectanglePath(QRectF(rect()), modeGroupCornerRadius),
                         CalendarHomeStyle::pageSwitcherSurface());
    }
};

} // namespace

StatisticsView::StatisticsView(ApplicationRuntime& runtime, QWidget* parent) : QWidget(parent), m_runtime(runtime) {
    setObjectName(qText(AccessibilityIdentifiers::statisticsRoot));
    setAccessibleName(qText(AccessibilityLabels::statistics));

    m_scroll = new TransparentScrollArea(this);
    m_scroll->setObjectName(qText(AccessibilityIdentifiers::statisticsScroll));

    m_column = new QWidget();
    m_scroll->setContent(m_column);
    // The column follows the viewport's width.
    m_scroll->viewport()->installEventFilter(this);

    // The mode region: back, title and controls.
    m_modeRegion = new QWidget(m_column);
    m_modeRegion->setObjectName(qText(AccessibilityIdentifiers::statisticsModeRegion));
    m_back = new StyledButton(std::make_shared<PlainUnringedButtonStyle>(), m_modeRegion);
    m_back->setLabelColor(CalendarHomeStyle::color("#777480"));
    applicationPointingCursor(m_back);
    connect(m_back, &QAbstractButton::clicked, this,
            [this] { RuntimeAction::perform([this] { m_runtime.dismissStatistics(); }); });
    m_eyebrow = styledLabel(m_modeRegion, CalendarHomeStyle::color("#827BA0"));
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_heading = new HeadingLabel(m_modeRegion);
    m_heading->setObjectName(qText(AccessibilityIdentifiers::statisticsHeading));
    m_heading->setColor(CalendarHomeStyle::ink());

    m_controls = new QWidget(m_modeRegion);
    m_controls->setObjectName(qText(AccessibilityIdentifiers::statisticsControls));
    m_selector = new StatisticsMonthSelector(runtime, this, m_controls);
    m_modeGroup = new ModeGroup(m_controls);
    m_modeGroup->setAccessibleName(qText(AccessibilityLabels::statisticsRange));
    for (std::size_t index = 0; index < allStatisticsModes.size(); ++index) {
        const StatisticsMode mode = allStatisticsModes[index];
        auto* button = new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), m_modeGroup);
        button->setAccessibleLabel(qText(label(mode)), QString());
        applicationPointingCursor(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, mode] { RuntimeAction::perform([this, mode] { m_runtime.selectStatisticsMode(mode); }); });
        m_modeButtons[index] = button;
    }

    // The summary cards.
    m_summary = new QWidget(m_column);
    m_summary->setObjectName(qText(AccessibilityIdentifiers::statisticsSummary));
    m_cards = {
        new SummaryCard(SummaryCard::Kind::days, "Days recorded", "#E9E6FB", "#4F496D", m_summary),
        new SummaryCard(SummaryCard::Kind::rate, "Recording rate", "#E4F0E8", "#47705D", m_summary),
        new SummaryCard(SummaryCard::Kind::activity, "Most consistent activity", "#FFFFFF", "#4B4852", m_summary)};

    m_list = new ListRegion(m_column);
    m_rules = new RulesRegion(m_column);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_selector->placePopover(); });

    connect(&m_runtime, &ApplicationRuntime::recordingSnapshotChanged, this, [this] {
        ++m_snapshotGeneration;
        refresh();
    });
    for (auto signal :
         {&ApplicationRuntime::isStatisticsPresentedChanged, &ApplicationRuntime::selectedStatisticsModeChanged,
          &ApplicationRuntime::selectedStatisticsMonthChanged, &ApplicationRuntime::todayChanged}) {
        connect(&m_runtime, signal, this, &StatisticsView::refresh);
    }
    connect(&m_runtime, &ApplicationRuntime::statisticsOriginChanged, this, &StatisticsView::refreshReturnLabel);
    connect(&m_runtime, &ApplicationRuntime::selectedPageChanged, this, &StatisticsView::refreshReturnLabel);
    refreshReturnLabel();
    refreshMode(m_runtime.selectedStatisticsMode());
    refresh();
}

void StatisticsView::refreshReturnLabel() {
    const std::string label = m_runtime.statisticsReturnLabel();
    const StyledText text(label, 14, Weight::regular);
    m_back->setAccessibleLabel(qText(label));
    m_back->setLabel([text](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        const QRectF chevron(rect.left(), rect.top(), 12 * 0.36, rect.height());
        SymbolPainter::draw(painter, "chevron.left", chevron, color, 12, SymbolPainter::Weight::medium);
        text.draw(painter, QRectF(chevron.right() + backSpacing, rect.top(), text.width(), rect.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, color);
    });
    m_back->resize(ceiling(12 * 0.36 + backSpacing + text.width()) + 2, ceiling(text.height()) + 4);
    relayout();
}

void StatisticsView::refreshMode(StatisticsMode mode) {
    const bool monthly = mode == StatisticsMode::monthly;
    m_eyebrow->setText(monthly ? "MONTHLY RECAP" : "ALL-TIME RHYTHM", 11, Weight::semibold, 1.76);
    m_selector->setVisible(monthly);
    for (std::size_t index = 0; index < allStatisticsModes.size(); ++index) {
        const bool selected = allStatisticsModes[index] == mode;
        StyledButton* button = m_modeButtons[index];
        button->setButtonStyle(std::make_shared<CalendarHomeButtonStyle>(selected));
        button->setSelectedTrait(selected);
        button->setAccessibleValue(qText(selected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected));
        const StyledText text(label(allStatisticsModes[index]), 14, Weight::medium);
        button->setLabelText(text);
        button->setLabelColor(selected ? CalendarHomeStyle::accent() : CalendarHomeStyle::color("#7C7984"));
        button->setFixedSize(ceiling(text.width()) + 2 * modeButtonPadding, modeButtonHeight);
    }
    m_rules->setMode(mode);
}

void StatisticsView::refresh() {
    // Nothing is read while the page is away; it catches up when it is presented again.
    if (!m_runtime.isStatisticsPresented()) {
        return;
    }
    const Inputs inputs{m_runtime.selectedStatisticsMode(), m_runtime.selectedStatisticsMonth(),
                        m_runtime.dateFreshness().currentDate(), m_snapshotGeneration};
    if (m_shownInputs == inputs) {
        return;
    }
    const StatisticsMode mode = inputs.mode;
    const bool modeChanged = !m_shownInputs || m_shownInputs->mode != mode;
    m_shownInputs = inputs;

    if (modeChanged) {
        refreshMode(mode);
    }
    const std::vector<VisibleStatisticsRow> rows =
        mode == StatisticsMode::monthly ? m_runtime.monthlyStatisticsRows() : m_runtime.lifetimeStatisticsRows();
    const VisibleStatisticsSummary summary = m_runtime.statisticsSummary();
    for (SummaryCard* card : m_cards) {
        card->setSummary(summary);
    }
    m_list->setCaption(mode == StatisticsMode::monthly
                           ? m_runtime.localizedMonthTitle(m_runtime.selectedStatisticsMonth())
                           : std::string("Entire tracking history"));
    if (!m_shownRows || *m_shownRows != rows || modeChanged) {
        m_list->setRows(rows, mode);
        m_shownRows = rows;
        ++m_rowBuildCount;
    }
    relayout();
}

int StatisticsView::layOutModeRegion(int width) {
    const bool compact = isCompact(this->width());

    // The controls keep their own size at the right.
    int x = 0;
    if (m_selector->isVisibleTo(m_controls)) {
        m_selector->move(0, 0);
        x = m_selector->width() + controlsSpacing;
    }
    int groupWidth = modeGroupPadding;
    for (StyledButton* button : m_modeButtons) {
        button->move(groupWidth, modeGroupPadding);
        groupWidth += button->width();
    }
    groupWidth += modeGroupPadding;
    const int groupHeight = modeButtonHeight + 2 * modeGroupPadding;
    const int controlsHeight = std::max(groupHeight, StatisticsMonthSelector::selectorHeight);
    m_modeGroup->setGeometry(x, (controlsHeight - groupHeight) / 2, groupWidth, groupHeight);
    if (m_selector->isVisibleTo(m_controls)) {
        m_selector->move(0, (controlsHeight - m_selector->height()) / 2);
    }
    const int controlsWidth = x + groupWidth;

    m_back->move(0, 0);
    const int titleTop = m_back->height() + modeRegionSpacing;
    const int titleWidth = std::max(0, width - titleToControls - controlsWidth);
    const QSize eyebrow = m_eyebrow->sizeHint();
    m_eyebrow->setGeometry(0, titleTop, std::min(eyebrow.width(), titleWidth), eyebrow.height());
    const double headingSize = compact ? 28 : 34;
    m_heading->fit(m_runtime.statisticsHeading(), headingSize, titleWidth);
    const int headingTop = titleTop + eyebrow.height() + titleBlockSpacing;
    const int headingHeight = std::max(m_heading->frameHeight(), m_heading->sizeHint().height());
    m_heading->setGeometry(0, headingTop, titleWidth, headingHeight);
    const int bottom = std::max(headingTop + headingHeight, titleTop + controlsHeight);
    // Bottoms aligned: the controls end where the title block does.
    m_controls->setGeometry(width - controlsWidth, bottom - controlsHeight, controlsWidth, controlsHeight);
    return bottom;
}

void StatisticsView::relayout() {
    if (m_isLayingOut) {
        return;
    }
    m_isLayingOut = true;
    m_scroll->setGeometry(rect());
    const bool compact = isCompact(width());
    // Lays the column out for a viewport of this width and answers its height.
    const auto layOutColumn = [this, compact](int viewportWidth) {
        const int columnWidth = std::min(viewportWidth, columnMaximumWidth);
        const int left = (viewportWidth - columnWidth) / 2 + columnSidePadding;
        const int inner = std::max(0, columnWidth - 2 * columnSidePadding);

        int top = columnTopPadding;
        const int modeHeight = layOutModeRegion(inner);
        m_modeRegion->setGeometry(left, top, inner, modeHeight);
        top += modeHeight + sectionSpacing;

        const int cardWidth = (inner - 2 * cardSpacing) / 3;
        for (std::size_t index = 0; index < m_cards.size(); ++index) {
            const int cardLeft = static_cast<int>(index) * (cardWidth + cardSpacing);
            const int width = index + 1 < m_cards.size() ? cardWidth : inner - cardLeft;
            m_cards[index]->setGeometry(cardLeft, 0, width, cardHeight);
        }
        m_summary->setGeometry(left, top, inner, cardHeight);
        top += cardHeight + sectionSpacing;

        const int rulesWidth = compact ? 248 : 280;
        const int listWidth = std::max(listMinimumWidth, inner - lowerSpacing - rulesWidth);
        const int listHeight = m_list->layOut(listWidth);
        m_list->setGeometry(left, top, listWidth, listHeight);
        const int rulesHeight = m_rules->layOut(rulesWidth);
        m_rules->setGeometry(left + listWidth + lowerSpacing, top, rulesWidth, rulesHeight);
        top += std::max(listHeight, rulesHeight) + columnTopPadding;

        const QSize size(std::max(viewportWidth, left + listWidth + lowerSpacing + rulesWidth + columnSidePadding),
                         top);
        if (m_column->size() != size) {
            m_column->resize(size);
        }
        return top;
    };
    // The slim bar lies over the column and takes no width from it, so the column shows in its final place whether
    // the page scrolls or not.
    layOutColumn(m_scroll->width());
    m_selector->placePopover();
    m_isLayingOut = false;
}

void StatisticsView::resizeEvent(QResizeEvent*) {
    relayout();
}

bool StatisticsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !m_isLayingOut) {
        relayout();
    }
    return false;
}

void StatisticsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CalendarHomeBackground::paint(painter, QRectF(rect()));
}
