/*
 * Builds a panel for one day's records: a header with the date, a scrolled middle with a summary
 * card and either activity rows or an empty notice, and a footer with Done. Data arrives whole
 * through setInspector and stays in m_inspector; refresh hands it to the rows, and the card works
 * its figures out from it at each painting. relayout places the fixed parts and then calls
 * layoutContent for the scrolled ones. eventFilter paints the header, the footer and the lines
 * between rows. Closing only clears the runtime's selected date.
 */
#include "Views/Records/DateInspectorView.h"

#include "Views/Records/DateInspectorActivityRow.h"
#include "Views/Records/DateRecordingProgressPill.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Presentation/Records/ActivityColor.h"
#include "Presentation/Records/DateInspectorPresentation.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Style/ApplicationCircleButtonStyle.h"
#include "Views/Style/ApplicationGlassSurface.h"
#include "Views/Style/ApplicationPrimaryButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/StyledTextLabel.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int sideInset = 28;
constexpr int headerVertical = 24;
constexpr int closeSide = 40;
constexpr int footerVertical = 16;
constexpr int contentVertical = 20;
constexpr int cardPadding = 20;
constexpr double cardRadius = 26;
constexpr int pillColumns = 6;
constexpr double pillSpacing = 6;
constexpr double pillRowSpacing = 12;
constexpr double pillGridTop = 20;
constexpr double rateHeight = 44;

QString number(std::int64_t value) {
    return QString::number(value);
}

// The parts of the summary card, laid out for one width.
struct SummaryLayout {
    // All frames are in the card's own coordinates, with its top left corner as the origin.
    QRectF rateCaption;
    QRectF rate;
    QRectF recorded;
    QRectF complete;
    // One frame for each row in dailyRecordingRows, in the same order; painting and accessibility
    // look them up by the row's index.
    std::vector<QRectF> pills;
    double height = 0;
};

// The card's texts with their fonts. Layout, painting and the accessible parts each build them
// from the same summary, so the measured sizes agree between the three.
struct SummaryTexts {
    StyledText rateCaption{"Daily recording rate", 12, Weight::semibold, 1.2};
    StyledText percentage;
    StyledText percent{"%", 18, Weight::semibold};
    StyledText recorded;
    StyledText complete;

    explicit SummaryTexts(const VisibleDailyRecordingSummary& summary)
        : percentage(std::to_string(summary.percentage()), 36, Weight::semibold, -2.52),
          recorded("Recorded " + std::to_string(summary.recordedCount) + "/" + std::to_string(summary.totalCount), 12,
                   Weight::regular),
          complete(std::to_string(summary.completeCount) + " complete", 12, Weight::regular) {}
};

// Works from the top left downwards: the caption, the rate 8 below it, then the pills. The two
// counts are set against the right edge beside the rate and do not add to the height.
SummaryLayout summaryLayout(const SummaryTexts& texts, std::size_t pillCount, double width) {
    SummaryLayout layout;
    const double inner = width - 2 * cardPadding;
    layout.rateCaption = QRectF(cardPadding, cardPadding, texts.rateCaption.width(), texts.rateCaption.height());
    layout.rate = QRectF(cardPadding, layout.rateCaption.bottom() + 8,
                         texts.percentage.width() + 1 + texts.percent.width(), rateHeight);
    const double bottom = layout.rate.bottom();
    // The counts are stacked upwards from 4 points above the rate's lower edge: the complete count
    // is lowest and the recorded count sits 4 above it.
    const double completeTop = bottom - 4 - texts.complete.height();
    layout.complete = QRectF(width - cardPadding - texts.complete.width(), completeTop, texts.complete.width(),
                             texts.complete.height());
    layout.recorded = QRectF(width - cardPadding - texts.recorded.width(), completeTop - 4 - texts.recorded.height(),
                             texts.recorded.width(), texts.recorded.height());
    double y = bottom;
    // Without pills there is no gap above the grid either. The check also protects the subtraction
    // of 1 from the row count below, which is unsigned and would wrap round to a huge number at
    // zero rows.
    if (pillCount > 0) {
        // A card 400 wide has 360 inside its padding; less five gaps of 6 that leaves 330, so each
        // pill is 55 wide and the columns start at 20, 81, 142 and so on.
        const double column = (inner - pillSpacing * (pillColumns - 1)) / pillColumns;
        y += pillGridTop;
        for (std::size_t index = 0; index < pillCount; ++index) {
            // Pills fill a row from left to right before the next begins: index 7 lands in row 1,
            // column 1, both counted from 0.
            const std::size_t row = index / pillColumns;
            const std::size_t columnIndex = index % pillColumns;
            layout.pills.emplace_back(cardPadding + static_cast<double>(columnIndex) * (column + pillSpacing),
                                      y + static_cast<double>(row) *
                                              (DateRecordingProgressPill::height + pillRowSpacing),
                                      column, DateRecordingProgressPill::height);
        }
        // Rounds up, so that a part-filled row counts: 6 pills give 11 / 6 = 1 row and 7 give 12 /
        // 6 = 2.
        const std::size_t rows = (pillCount + pillColumns - 1) / pillColumns;
        y += static_cast<double>(rows) * DateRecordingProgressPill::height +
             static_cast<double>(rows - 1) * pillRowSpacing;
    }
    layout.height = y + cardPadding;
    return layout;
}

AccessibilityPaintedContent paintedText(const QString& name, const QRectF& frame) {
    AccessibilityPaintedContent content;
    content.role = QAccessible::StaticText;
    content.name = name;
    content.frame = frame;
    return content;
}

StyledTextLabel* label(QWidget* parent, const std::string& value, double size, Weight weight, const char* color,
                       double tracking = 0) {
    auto* label = new StyledTextLabel(parent);
    label->setText(value, size, weight, tracking);
    label->setColor(CalendarHomeStyle::color(color));
    return label;
}

// The title is what is drawn; the label and the help are what assistive technologies get, and they
// may say more than the title. The parent owns the button.
StyledButton* primaryButton(QWidget* parent, std::string_view title, const QString& label, const QString& help) {
    auto* button = new StyledButton(std::make_shared<ApplicationPrimaryButtonStyle>(), parent);
    button->setLabelText(StyledText(title, 14, Weight::semibold));
    button->setAccessibleLabel(label, help);
    return button;
}

// Both primary buttons use the same font size and weight, so the height measured for one word
// serves for both. The text's height is rounded up so that it is not cut off.
int primaryButtonHeight() {
    return static_cast<int>(std::ceil(StyledText("Done", 14, Weight::semibold).height())) +
           2 * static_cast<int>(ApplicationPrimaryButtonStyle::verticalInset);
}

} // namespace

// ---- The panel -------------------------------------------------------------------------------------------------

DateInspectorView::DateInspectorView(ApplicationRuntime& runtime, VisibleDateInspector inspector, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_inspector(std::move(inspector)) {
    m_header = new QWidget(this);
    m_eyebrow = label(m_header, "DAILY RECORD", 10, Weight::semibold, "#8A82A7", 1.6);
    // The small line above the title is hidden from assistive technologies; the heading below it
    // carries the panel's name.
    AccessibilityIdentity::setHidden(m_eyebrow, true);
    m_title = new StyledTextLabel(m_header);
    m_title->setText("Daily records", 24, Weight::bold, -1.2);
    setAccessibleName(QStringLiteral("Daily records"));
    m_title->setColor(CalendarHomeStyle::color("#3F3D46"));
    m_title->setHeading(true);
    m_dateLabel = label(m_header, m_inspector.dateLabel, 14, Weight::regular, "#77737D");
    m_close = new StyledButton(std::make_shared<ApplicationCircleButtonStyle>(CalendarHomeStyle::color("#EFEDEF"),
                                                                              CalendarHomeStyle::color("#E5E2E7")),
                               m_header);
    m_close->setAccessibleLabel(QString::fromUtf8(AccessibilityLabels::closeDailyRecords));
    m_close->setLabelColor(CalendarHomeStyle::color("#77737D"));
    m_close->setLabel([](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        SymbolPainter::draw(painter, "xmark", rect, color, 14, SymbolPainter::Weight::medium);
    });
    m_close->setFixedSize(closeSide, closeSide);
    applicationPointingCursor(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &DateInspectorView::close);
    // The header is a plain QWidget with no painting of its own, so its bottom line is drawn from
    // eventFilter. The footer is handled in the same way.
    m_header->installEventFilter(this);

    m_scroll = new TransparentScrollArea(this);
    m_content = new QWidget();
    m_scroll->setContent(m_content);
    // Two events of the viewport matter here: a resize lays the content out again for the new
    // width, and a paint draws the lines between rows.
    m_scroll->viewport()->installEventFilter(this);

    m_summary = new AccessibleWidget(QAccessible::Grouping, m_content);
    m_summary->setObjectName(qText(AccessibilityIdentifiers::dateRecordingSummary));
    // Everything is computed from m_inspector at the time of painting, so no figure is cached that
    // could go stale; a change of data needs only an update of this widget.
    m_summary->setPaint([this](QPainter& painter, const QRectF& bounds) {
        const VisibleDailyRecordingSummary summary = dailyRecordingSummary(m_inspector);
        const std::vector<VisibleDateInspectorRow> rows = dailyRecordingRows(m_inspector);
        const SummaryTexts texts(summary);
        const SummaryLayout layout = summaryLayout(texts, rows.size(), bounds.width());
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, CalendarHomeStyle::color("#EBE8F8"));
        gradient.setColorAt(1, CalendarHomeStyle::color("#E4F0E8"));
        QPainterPath card;
        card.addRoundedRect(bounds, cardRadius, cardRadius);
        painter.fillPath(card, gradient);
        texts.rateCaption.draw(painter, layout.rateCaption, Qt::AlignLeft | Qt::AlignVCenter,
                               CalendarHomeStyle::color("#77718C"));
        const QColor rateColor = CalendarHomeStyle::color("#4C4860");
        // The digits and the smaller percent sign share one baseline, chosen so that the digits
        // are centred in the rate's frame. With a centre at 22, an ascent of 34 and a descent of
        // 8, the baseline is 22 + 13 = 35 and the digits start at 1.
        const double baseline = layout.rate.center().y() + (texts.percentage.ascent() - texts.percentage.descent()) / 2;
        const QRectF digits(layout.rate.left(), baseline - texts.percentage.ascent(), texts.percentage.width(),
                            texts.percentage.height());
        texts.percentage.draw(painter, digits, Qt::AlignLeft | Qt::AlignTop, rateColor);
        texts.percent.draw(painter,
                           QRectF(digits.right() + 1, baseline - texts.percent.ascent(), texts.percent.width(),
                                  texts.percent.height()),
                           Qt::AlignLeft | Qt::AlignTop, rateColor);
        const QColor countColor = CalendarHomeStyle::color("#777481");
        texts.recorded.draw(painter, layout.recorded, Qt::AlignLeft | Qt::AlignVCenter, countColor);
        texts.complete.draw(painter, layout.complete, Qt::AlignLeft | Qt::AlignVCenter, countColor);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            DateRecordingProgressPill{rows[index].colorHex, rows[index].progress}.paint(painter, layout.pills[index]);
        }
    });
    // The card is painted as one widget, so its texts and pills are described here for assistive
    // technologies. The same texts and layout function are used as in the painting, which keeps
    // the described frames on top of the drawn ones; a text changed there has to be changed here
    // too.
    m_summary->setPaintedParts([this] {
        const VisibleDailyRecordingSummary summary = dailyRecordingSummary(m_inspector);
        const std::vector<VisibleDateInspectorRow> rows = dailyRecordingRows(m_inspector);
        const SummaryTexts texts(summary);
        const SummaryLayout layout = summaryLayout(texts, rows.size(), m_summary->width());
        const QString percentage = number(summary.percentage()) + QStringLiteral("%");
        std::vector<AccessibilityPaintedContent> parts;
        parts.push_back(paintedText(QStringLiteral("Daily recording rate"), layout.rateCaption));
        AccessibilityPaintedContent rate =
            paintedText(QStringLiteral("Daily recording rate, ") + percentage, layout.rate);
        rate.identifier = qText(AccessibilityIdentifiers::dateRecordingRate);
        rate.value = percentage;
        parts.push_back(rate);
        parts.push_back(paintedText(QStringLiteral("Recorded ") + number(summary.recordedCount) + QStringLiteral("/") +
                                        number(summary.totalCount),
                                    layout.recorded));
        parts.push_back(paintedText(number(summary.completeCount) + QStringLiteral(" complete"), layout.complete));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            AccessibilityPaintedContent pill = paintedText(
                QString::fromStdString(rows[index].activityName + ", " + rows[index].progressAccessibilityValue),
                layout.pills[index]);
            // paintedText marks everything as static text, so the role is replaced for the pills,
            // which are drawn shapes.
            pill.role = QAccessible::Graphic;
            parts.push_back(pill);
        }
        return parts;
    });

    m_activitiesHeading = label(m_content, "Activities for the day", 16, Weight::semibold, "#48454F", -0.48);
    m_chooseStatus = label(m_content, "Choose a status", 12, Weight::regular, "#9A969F");

    m_empty = new AccessibleWidget(QAccessible::Grouping, m_content);
    auto* emptySymbol = new AccessibleWidget(QAccessible::Graphic, m_empty);
    // layoutContent finds the symbol by this name and uses the result without a check, so the two
    // strings have to stay the same.
    emptySymbol->setObjectName(QStringLiteral("empty-symbol"));
    AccessibilityIdentity::setHidden(emptySymbol, true);
    emptySymbol->setPaint([](QPainter& painter, const QRectF& bounds) {
        SymbolPainter::draw(painter, "list.bullet.rectangle", bounds, CalendarHomeStyle::color("#AAA7B0"), 28,
                            SymbolPainter::Weight::light);
    });
    emptySymbol->setFixedSize(40, 34);
    m_emptyTitle = label(m_empty, "No activities yet", 18, Weight::medium, "#353540");
    m_emptyMessage =
        new FontTextLabel(FontTextLabel::styledFont(13, Weight::regular), CalendarHomeStyle::color("#97929C"), m_empty);
    m_emptyMessage->setWrapping(true);
    m_emptyMessage->setBreaksWithinWords(true);
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    m_emptyMessage->setText(QStringLiteral("Add an activity to start recording your day"));
    m_goToActivities = primaryButton(m_empty, AccessibilityLabels::goToActivities,
                                     QString::fromUtf8(AccessibilityLabels::goToActivities),
                                     QString::fromUtf8(AccessibilityLabels::goToActivities));
    // A widget cannot paint outside its own rectangle, so the shadow round the button is painted
    // by its parent, at the place where layoutContent has put the button.
    m_empty->setPaint([this](QPainter& painter, const QRectF&) {
        ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_goToActivities->geometry()));
    });
    // The panel goes as the date closes, before the page changes: the second call must not reach it.
    connect(m_goToActivities, &QAbstractButton::clicked, this, [&runtime = m_runtime] {
        runtime.setSelectedCalendarDate(std::nullopt);
        runtime.select(PrimaryPage::activity);
    });

    m_footer = new QWidget(this);
    m_footer->installEventFilter(this);
    m_done = primaryButton(m_footer, "Done", QStringLiteral("Done recording"),
                           QStringLiteral("Close daily records. Your changes are saved immediately."));
    connect(m_done, &QAbstractButton::clicked, this, &DateInspectorView::close);

    // This comes last because refresh uses the widgets made above, including the three buttons
    // that the Tab order names.
    refresh();
}

// The panel neither hides nor deletes itself here; it only tells the runtime that no date is
// selected.
void DateInspectorView::close() {
    m_runtime.setSelectedCalendarDate(std::nullopt);
}

void DateInspectorView::setInspector(VisibleDateInspector inspector) {
    if (inspector == m_inspector) {
        return;
    }
    m_inspector = std::move(inspector);
    refresh();
}

void DateInspectorView::refresh() {
    m_dateLabel->setText(m_inspector.dateLabel, 14, Weight::regular);
    setAccessibleDescriptionIfChanged(this, QString::fromStdString(m_inspector.dateLabel));
    // Rows are kept only if the same activities stand in the same order: A, B turning into B, A
    // counts as different. A kept row can animate a change of its level and holds on to the
    // keyboard focus, which a rebuilt one could not.
    bool sameRows = m_rows.size() == m_inspector.rows.size();
    for (std::size_t index = 0; sameRows && index < m_rows.size(); ++index) {
        sameRows = m_rows[index]->row().activitySeriesID == m_inspector.rows[index].activitySeriesID;
    }
    if (sameRows) {
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            // The position is enough to pair rows with values here, since the identifiers have
            // just been compared one by one.
            m_rows[index]->setRow(m_inspector.rows[index]);
        }
    } else {
        rebuildRows();
    }
    const bool empty = m_inspector.rows.empty();
    m_empty->setVisible(empty);
    m_activitiesHeading->setVisible(!empty);
    m_chooseStatus->setVisible(!empty);
    // The card does not notice a change in m_inspector by itself, so it is told to repaint even
    // when its size stays the same.
    m_summary->update();
    // A changed date text, availability text or number of rows can alter heights, so everything is
    // placed again after the visibility is settled.
    relayout();
}

void DateInspectorView::rebuildRows() {
    for (DateInspectorActivityRow* row : m_rows) {
        // The change may have come from a click inside one of these rows, so deletion waits for
        // the event loop rather than destroying a button that is still handling its click. Hiding
        // takes the old row out of sight until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const VisibleDateInspectorRow& value : m_inspector.rows) {
        auto* row = new DateInspectorActivityRow(m_runtime, value, m_content);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        m_rows.push_back(row);
    }
    // Tab follows the panel from top to bottom: the rows' choices come before Done.
    std::vector<QWidget*> order{m_close, m_goToActivities};
    for (const DateInspectorActivityRow* row : m_rows) {
        for (QWidget* choice : row->choiceButtons()) {
            order.push_back(choice);
        }
    }
    order.push_back(m_done);
    KeyboardFocus::setOrder(order);
}

void DateInspectorView::relayout() {
    const int headerContent = m_eyebrow->sizeHint().height() + 8 + 32 + 4 + m_dateLabel->sizeHint().height();
    const int headerHeight = headerContent + 2 * headerVertical;
    m_header->setGeometry(0, 0, width(), headerHeight);
    int y = headerVertical;
    m_eyebrow->setGeometry(sideInset, y, m_eyebrow->sizeHint().width(), m_eyebrow->sizeHint().height());
    y += m_eyebrow->sizeHint().height() + 8;
    m_title->setGeometry(sideInset, y, m_title->sizeHint().width(), 32);
    y += 32 + 4;
    // The date stops 12 points short of the close button: a panel 420 wide leaves 420 - 56 - 40 -
    // 12 = 312 for it. In a very narrow panel this turns negative, which the next line raises to
    // 0.
    const int dateWidth = std::min(m_dateLabel->sizeHint().width(), width() - 2 * sideInset - closeSide - 12);
    m_dateLabel->setGeometry(sideInset, y, std::max(0, dateWidth), m_dateLabel->sizeHint().height());
    m_close->move(width() - sideInset - closeSide, headerVertical);

    const int footerHeight = primaryButtonHeight() + 2 * footerVertical;
    m_footer->setGeometry(0, height() - footerHeight, width(), footerHeight);
    m_done->setGeometry(sideInset, footerVertical, width() - 2 * sideInset, primaryButtonHeight());

    // The scrolled part gets what the header and footer leave, and nothing, rather than a negative
    // height, when the panel is too low for both.
    m_scroll->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight - footerHeight));
    // If the viewport keeps its size no resize event arrives, so new data would not be laid out
    // without this call.
    layoutContent();
    update();
}

void DateInspectorView::layoutContent() {
    // The viewport's width is taken rather than the panel's, as that is the space the content is
    // really shown in.
    const int width = m_scroll->viewport()->width();
    const int inner = width - 2 * sideInset;
    int y = contentVertical;
    const SummaryTexts texts(dailyRecordingSummary(m_inspector));
    // The same function that places the painted parts gives the card its height, so the pills fit
    // however many rows of them there are. The height is rounded up below, as widgets have whole
    // sizes.
    const SummaryLayout summary = summaryLayout(texts, dailyRecordingRows(m_inspector).size(), inner);
    m_summary->setGeometry(sideInset, y, inner, static_cast<int>(std::ceil(summary.height)));
    y += m_summary->height();
    // The empty notice and the list exclude each other; refresh shows and hides their widgets by
    // the same test, so only the visible ones are placed.
    if (m_inspector.rows.empty()) {
        const int symbolTop = 40;
        auto* symbol = m_empty->findChild<QWidget*>(QStringLiteral("empty-symbol"));
        // Positions inside the notice count from its own top edge; the total then becomes its
        // height and is added to y once.
        int inside = symbolTop;
        symbol->move((inner - symbol->width()) / 2, inside);
        inside += symbol->height() + 16;
        const QSize title = m_emptyTitle->sizeHint();
        m_emptyTitle->setGeometry((inner - title.width()) / 2, inside, title.width(), title.height());
        inside += title.height() + 16;
        const int messageHeight = m_emptyMessage->heightForWidth(inner);
        m_emptyMessage->setGeometry(0, inside, inner, messageHeight);
        inside += messageHeight + 16;
        const QSize button(StyledText(AccessibilityLabels::goToActivities, 14, Weight::semibold).width() +
                               2 * ApplicationPrimaryButtonStyle::horizontalInset + 1,
                           primaryButtonHeight());
        m_goToActivities->setGeometry(0, inside, inner, button.height());
        inside += button.height() + 40;
        m_empty->setGeometry(sideInset, y, inner, inside);
        y += inside;
    } else {
        y += 28;
        const QSize heading = m_activitiesHeading->sizeHint();
        const QSize choose = m_chooseStatus->sizeHint();
        // The two texts differ in height, so both are centred on the taller one: heights of 20 and
        // 14 move the smaller down by 3.
        const int headingHeight = std::max(heading.height(), choose.height());
        m_activitiesHeading->setGeometry(sideInset, y + (headingHeight - heading.height()) / 2, heading.width(),
                                         heading.height());
        m_chooseStatus->setGeometry(sideInset + inner - choose.width(), y + (headingHeight - choose.height()) / 2,
                                    choose.width(), choose.height());
        y += headingHeight + 8;
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            if (index > 0) {
                // One point is left free between neighbouring rows for the line that eventFilter
                // draws: with rows 76 high, the second starts 77 below the first and the third 154
                // below it.
                y += 1;
            }
            DateInspectorActivityRow* row = m_rows[index];
            // Each row is asked for its height at this width, since the availability text may wrap
            // onto more lines in a narrow panel.
            const int height = row->heightForWidth(inner);
            row->setGeometry(sideInset, y, inner, height);
            y += height;
        }
    }
    y += contentVertical;
    // By now y is the full height of the content, which may exceed the viewport's; the difference
    // is what can be scrolled.
    m_content->resize(width, y);
    m_content->update();
}

void DateInspectorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    ApplicationGlassSurface{CalendarHomeStyle::color("#FBFAF8"), 0.78, true}.paint(
        painter, shape, SystemAccessibilitySettings::reduceTransparency());
    // A light line one point wide marks the panel's left edge, drawn after the glass so that it
    // lies on top.
    painter.fillRect(QRectF(0, 0, 1, height()), CalendarHomeStyle::color("#FFFFFF", 0.75));
}

// The events are not consumed: passing them to the base class lets the watched widget handle them
// as well. What is painted here therefore lies beneath the widget's children, which paint later.
bool DateInspectorView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == m_header) {
        QPainter painter(m_header);
        painter.fillRect(QRectF(0, m_header->height() - 1, m_header->width(), 1), CalendarHomeStyle::color("#E5E2E7"));
    } else if (event->type() == QEvent::Paint && watched == m_footer) {
        QPainter painter(m_footer);
        painter.fillRect(QRectF(m_footer->rect()), CalendarHomeStyle::color("#FBFAF8", 0.7));
        painter.fillRect(QRectF(0, 0, m_footer->width(), 1), CalendarHomeStyle::color("#E5E2E7"));
        // The shadow extends beyond the Done button, so the footer paints it, over its own
        // background and before the button is drawn.
        ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_done->geometry()));
    } else if (event->type() == QEvent::Resize && watched == m_scroll->viewport()) {
        // Row heights depend on the width through wrapped text, so a new viewport size means a
        // full layout of the content, not just a stretch.
        layoutContent();
    } else if (event->type() == QEvent::Paint && watched == m_scroll->viewport() && !m_inspector.rows.empty()) {
        // The lines between neighbouring rows.
        QPainter painter(m_scroll->viewport());
        // The rows' geometry counts from the content's corner, and the content moves up as the
        // list scrolls. With the content at -100, a row at 377 appears at 277 and its line is
        // drawn at 276.
        const QPoint offset = m_content->pos();
        // Starting at 1 leaves out a line above the first row; each line sits in the free point
        // just above its row.
        for (std::size_t index = 1; index < m_rows.size(); ++index) {
            const QRect row = m_rows[index]->geometry().translated(offset);
            painter.fillRect(QRectF(row.left(), row.top() - 1, row.width(), 1), CalendarHomeStyle::color("#E8E5E9"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateInspectorView::resizeEvent(QResizeEvent*) {
    relayout();
}

void DateInspectorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // focus then stays where the user left it.
    if (!event->spontaneous()) {
        placeFocus();
    }
}

void DateInspectorView::placeFocus() {
    // Keyboard focus starts on the close button, at once, before the page beneath is disabled: a focused control that
    // is disabled hands the focus on, and a reader would hear it.
    m_close->setFocus(Qt::OtherFocusReason);
}
