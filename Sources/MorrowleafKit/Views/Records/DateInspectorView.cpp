#include "Views/Records/DateInspectorView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Records/ActivityColor.h"
#include "Records/DateInspectorPresentation.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Style/AccessibleWidget.h"
#include "Views/Style/ApplicationCircleButtonStyle.h"
#include "Views/Style/ApplicationGlassSurface.h"
#include "Views/Style/ApplicationPointingCursor.h"
#include "Views/Style/ApplicationPrimaryButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/KeyboardFocusButton.h"
#include "Views/Style/StyledButton.h"
#include "Views/Style/StyledTextLabel.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemAccessibilitySettings.h"
#include "Views/Style/SystemFont.h"
#include "Views/Style/TransparentScrollArea.h"
#include "Views/Style/WrappedTextLabel.h"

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
constexpr int rowVertical = 16;
constexpr int choicesPadding = 4;
constexpr int choiceHeight = 36;
constexpr int markerWidth = 6;
constexpr int markerHeight = 36;
constexpr int rowSpacing = 12;
constexpr int animationMilliseconds = 200;

QString text(std::string_view value) {
    return QString::fromUtf8(value);
}

QString number(std::int64_t value) {
    return QString::number(value);
}

// The parts of the summary card, laid out for one width.
struct SummaryLayout {
    QRectF rateCaption;
    QRectF rate;
    QRectF recorded;
    QRectF complete;
    std::vector<QRectF> pills;
    double height = 0;
};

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

SummaryLayout summaryLayout(const SummaryTexts& texts, std::size_t pillCount, double width) {
    SummaryLayout layout;
    const double inner = width - 2 * cardPadding;
    layout.rateCaption = QRectF(cardPadding, cardPadding, texts.rateCaption.width(), texts.rateCaption.height());
    layout.rate = QRectF(cardPadding, layout.rateCaption.bottom() + 8,
                         texts.percentage.width() + 1 + texts.percent.width(), rateHeight);
    const double bottom = layout.rate.bottom();
    const double completeTop = bottom - 4 - texts.complete.height();
    layout.complete = QRectF(width - cardPadding - texts.complete.width(), completeTop, texts.complete.width(),
                             texts.complete.height());
    layout.recorded = QRectF(width - cardPadding - texts.recorded.width(), completeTop - 4 - texts.recorded.height(),
                             texts.recorded.width(), texts.recorded.height());
    double y = bottom;
    if (pillCount > 0) {
        const double column = (inner - pillSpacing * (pillColumns - 1)) / pillColumns;
        y += pillGridTop;
        for (std::size_t index = 0; index < pillCount; ++index) {
            const std::size_t row = index / pillColumns;
            const std::size_t columnIndex = index % pillColumns;
            layout.pills.emplace_back(cardPadding + static_cast<double>(columnIndex) * (column + pillSpacing),
                                      y + static_cast<double>(row) *
                                              (DateRecordingProgressPill::height + pillRowSpacing),
                                      column, DateRecordingProgressPill::height);
        }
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

StyledButton* primaryButton(QWidget* parent, std::string_view title, const QString& label, const QString& help) {
    auto* button = new StyledButton(std::make_shared<ApplicationPrimaryButtonStyle>(), parent);
    button->setLabelText(StyledText(title, 14, Weight::semibold));
    button->setAccessibleLabel(label, help);
    return button;
}

int primaryButtonHeight() {
    return static_cast<int>(std::ceil(StyledText("Done", 14, Weight::semibold).height())) +
           2 * static_cast<int>(ApplicationPrimaryButtonStyle::verticalInset);
}

} // namespace

void DateRecordingProgressPill::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.setClipPath(capsule);
    painter.fillPath(capsule, CalendarHomeStyle::color("#FFFFFF", 0.7));
    const QRectF filled(rect.left(), rect.top(), rect.width() * progress, rect.height());
    QPainterPath bar;
    bar.addRoundedRect(filled, rect.height() / 2, rect.height() / 2);
    painter.fillPath(bar, activityQColor(colorHex));
    painter.restore();
}

// ---- The panel -------------------------------------------------------------------------------------------------

DateInspectorView::DateInspectorView(ApplicationRuntime& runtime, VisibleDateInspector inspector, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_inspector(std::move(inspector)) {
    m_header = new QWidget(this);
    m_eyebrow = label(m_header, "DAILY RECORD", 10, Weight::semibold, "#8A82A7", 1.6);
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
    m_header->installEventFilter(this);

    m_scroll = new TransparentScrollArea(this);
    m_content = new QWidget();
    m_scroll->setContent(m_content);
    m_scroll->viewport()->installEventFilter(this);

    m_summary = new AccessibleWidget(QAccessible::Grouping, m_content);
    m_summary->setObjectName(text(AccessibilityIdentifiers::dateRecordingSummary));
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
        rate.identifier = text(AccessibilityIdentifiers::dateRecordingRate);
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
            pill.role = QAccessible::Graphic;
            parts.push_back(pill);
        }
        return parts;
    });

    m_activitiesHeading = label(m_content, "Activities for the day", 16, Weight::semibold, "#48454F", -0.48);
    m_chooseStatus = label(m_content, "Choose a status", 12, Weight::regular, "#9A969F");

    m_empty = new AccessibleWidget(QAccessible::Grouping, m_content);
    auto* emptySymbol = new AccessibleWidget(QAccessible::Graphic, m_empty);
    emptySymbol->setObjectName(QStringLiteral("empty-symbol"));
    AccessibilityIdentity::setHidden(emptySymbol, true);
    emptySymbol->setPaint([](QPainter& painter, const QRectF& bounds) {
        SymbolPainter::draw(painter, "list.bullet.rectangle", bounds, CalendarHomeStyle::color("#AAA7B0"), 28,
                            SymbolPainter::Weight::light);
    });
    emptySymbol->setFixedSize(40, 34);
    m_emptyTitle = label(m_empty, "No activities yet", 18, Weight::medium, "#353540");
    m_emptyMessage = new WrappedTextLabel(m_empty);
    m_emptyMessage->setFont(WrappedTextLabel::styledFont(13, Weight::regular));
    m_emptyMessage->setColor(CalendarHomeStyle::color("#97929C"));
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    m_emptyMessage->setText(QStringLiteral("Add an activity to start recording your day"));
    m_goToActivities = primaryButton(m_empty, AccessibilityLabels::goToActivities,
                                     QString::fromUtf8(AccessibilityLabels::goToActivities),
                                     QString::fromUtf8(AccessibilityLabels::goToActivities));
    m_empty->setPaint([this](QPainter& painter, const QRectF&) {
        ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_goToActivities->geometry()));
    });
    connect(m_goToActivities, &QAbstractButton::clicked, this, [this] {
        m_runtime.setSelectedCalendarDate(std::nullopt);
        m_runtime.select(PrimaryPage::activity);
    });

    m_footer = new QWidget(this);
    m_footer->installEventFilter(this);
    m_done = primaryButton(m_footer, "Done", QStringLiteral("Done recording"),
                           QStringLiteral("Close daily records. Your changes are saved immediately."));
    connect(m_done, &QAbstractButton::clicked, this, &DateInspectorView::close);

    refresh();
}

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
    bool sameRows = m_rows.size() == m_inspector.rows.size();
    for (std::size_t index = 0; sameRows && index < m_rows.size(); ++index) {
        sameRows = m_rows[index]->row().activitySeriesID == m_inspector.rows[index].activitySeriesID;
    }
    if (sameRows) {
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            m_rows[index]->setRow(m_inspector.rows[index]);
        }
    } else {
        rebuildRows();
    }
    const bool empty = m_inspector.rows.empty();
    m_empty->setVisible(empty);
    m_activitiesHeading->setVisible(!empty);
    m_chooseStatus->setVisible(!empty);
    m_summary->update();
    relayout();
}

void DateInspectorView::rebuildRows() {
    for (DateInspectorActivityRow* row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const VisibleDateInspectorRow& value : m_inspector.rows) {
        auto* row = new DateInspectorActivityRow(m_runtime, value, m_content);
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
    const int dateWidth = std::min(m_dateLabel->sizeHint().width(), width() - 2 * sideInset - closeSide - 12);
    m_dateLabel->setGeometry(sideInset, y, std::max(0, dateWidth), m_dateLabel->sizeHint().height());
    m_close->move(width() - sideInset - closeSide, headerVertical);

    const int footerHeight = primaryButtonHeight() + 2 * footerVertical;
    m_footer->setGeometry(0, height() - footerHeight, width(), footerHeight);
    m_done->setGeometry(sideInset, footerVertical, width() - 2 * sideInset, primaryButtonHeight());

    m_scroll->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight - footerHeight));
    layoutContent();
    update();
}

void DateInspectorView::layoutContent() {
    const int width = m_scroll->viewport()->width();
    const int inner = width - 2 * sideInset;
    int y = contentVertical;
    const SummaryTexts texts(dailyRecordingSummary(m_inspector));
    const SummaryLayout summary = summaryLayout(texts, dailyRecordingRows(m_inspector).size(), inner);
    m_summary->setGeometry(sideInset, y, inner, static_cast<int>(std::ceil(summary.height)));
    y += m_summary->height();
    if (m_inspector.rows.empty()) {
        const int symbolTop = 40;
        auto* symbol = m_empty->findChild<QWidget*>(QStringLiteral("empty-symbol"));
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
        const int headingHeight = std::max(heading.height(), choose.height());
        m_activitiesHeading->setGeometry(sideInset, y + (headingHeight - heading.height()) / 2, heading.width(),
                                         heading.height());
        m_chooseStatus->setGeometry(sideInset + inner - choose.width(), y + (headingHeight - choose.height()) / 2,
                                    choose.width(), choose.height());
        y += headingHeight + 8;
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            if (index > 0) {
                y += 1;
            }
            DateInspectorActivityRow* row = m_rows[index];
            const int height = row->heightForWidth(inner);
            row->setGeometry(sideInset, y, inner, height);
            y += height;
        }
    }
    y += contentVertical;
    m_content->resize(width, y);
    m_content->update();
}

void DateInspectorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    ApplicationGlassSurface{CalendarHomeStyle::color("#FBFAF8"), 0.78, true}.paint(
        painter, shape, SystemAccessibilitySettings::reduceTransparency());
    painter.fillRect(QRectF(0, 0, 1, height()), CalendarHomeStyle::color("#FFFFFF", 0.75));
}

bool DateInspectorView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == m_header) {
        QPainter painter(m_header);
        painter.fillRect(QRectF(0, m_header->height() - 1, m_header->width(), 1), CalendarHomeStyle::color("#E5E2E7"));
    } else if (event->type() == QEvent::Paint && watched == m_footer) {
        QPainter painter(m_footer);
        painter.fillRect(QRectF(m_footer->rect()), CalendarHomeStyle::color("#FBFAF8", 0.7));
        painter.fillRect(QRectF(0, 0, m_footer->width(), 1), CalendarHomeStyle::color("#E5E2E7"));
        ApplicationPrimaryButtonStyle::paintShadow(painter, QRectF(m_done->geometry()));
    } else if (event->type() == QEvent::Resize && watched == m_scroll->viewport()) {
        layoutContent();
    } else if (event->type() == QEvent::Paint && watched == m_scroll->viewport() && !m_inspector.rows.empty()) {
        // The lines between neighbouring rows.
        QPainter painter(m_scroll->viewport());
        const QPoint offset = m_content->pos();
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
    if (!event->spontaneous()) {
        placeFocus();
    }
}

void DateInspectorView::placeFocus() {
    // Keyboard focus starts on the close button, at once, before the page beneath is disabled: a focused control that
    // is disabled hands the focus on, and a reader would hear it.
    m_close->setFocus(Qt::OtherFocusReason);
}

// ---- One row ---------------------------------------------------------------------------------------------------

// One of the three choices: a symbol and a title, washed in the activity's colour while selected.
class DateInspectorActivityRow::ChoiceButton : public KeyboardFocusButton, public AccessibleView {
public:
    ChoiceButton(DateInspectorActivityRow* row, const char* title, const char* symbol)
        : KeyboardFocusButton(row), m_row(row), m_title(title, 11, Weight::medium), m_symbol(symbol) {
        setFocusPolicy(Qt::TabFocus);
    }

    void setChoiceSelected(bool selected) {
        if (m_isSelected == selected) {
            return;
        }
        m_isSelected = selected;
        announceSelectionChange(this);
    }
    // How much of the selected look it shows, from 0 to 1.
    void setSelection(double selection) {
        m_selection = selection;
        update();
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override {
        return QString::fromUtf8(m_isSelected ? AccessibilityLabels::selected : AccessibilityLabels::notSelected);
    }
    bool isAccessibleValueAState() const override { return true; }
    // One of three exclusive choices: selected while it is the recorded one.
    bool isExclusiveChoice() const override { return true; }
    void updateAccessibleState(QAccessible::State& state) const override { state.selected = m_isSelected; }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_row->paintOpacity());
        const QRectF bounds(rect());
        const QColor tint = activityQColor(m_row->row().colorHex);
        const QPainterPath shape = [&] {
            QPainterPath path;
            path.addRoundedRect(bounds, 8, 8);
            return path;
        }();
        painter.fillPath(shape, CalendarHomeStyle::withOpacity(tint, 0.14 * m_selection));
        QPainterPath border;
        border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        painter.setPen(QPen(CalendarHomeStyle::withOpacity(tint, 0.4 * m_selection), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(border);
        const QColor selected = CalendarHomeStyle::color("#494650");
        const QColor plain = CalendarHomeStyle::color("#6E6974");
        const QColor foreground =
            QColor::fromRgbF(static_cast<float>(plain.redF() + (selected.redF() - plain.redF()) * m_selection),
                             static_cast<float>(plain.greenF() + (selected.greenF() - plain.greenF()) * m_selection),
                             static_cast<float>(plain.blueF() + (selected.blueF() - plain.blueF()) * m_selection));
        const double symbolWidth = 12;
        const double total = symbolWidth + 5 + m_title.width();
        const double left = bounds.center().x() - total / 2;
        SymbolPainter::draw(painter, m_symbol, QRectF(left, bounds.center().y() - 6, symbolWidth, 12), foreground, 12,
                            SymbolPainter::Weight::medium);
        m_title.draw(painter, QRectF(left + symbolWidth + 5, bounds.top(), m_title.width(), bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, foreground);
        if (showsKeyboardFocus()) {
            strokeInside(painter, bounds, 8, 2, CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.8));
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (isActivationKey(*event) && !event->isAutoRepeat()) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    bool hitButton(const QPoint& position) const override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        return shape.contains(QPointF(position));
    }

private:
    DateInspectorActivityRow* m_row;
    StyledText m_title;
    const char* m_symbol;
    bool m_isSelected = false;
    double m_selection = 0;
};

namespace {

// None, Partial, Complete.
int choiceOf(const std::optional<CompletionLevel>& level) {
    if (!level) {
        return 0;
    }
    return *level == CompletionLevel::partial ? 1 : 2;
}

std::string statusText(const std::optional<CompletionLevel>& level) {
    if (!level) {
        return "Not recorded";
    }
    return *level == CompletionLevel::partial ? "Partially complete" : "Complete";
}

} // namespace

DateInspectorActivityRow::DateInspectorActivityRow(ApplicationRuntime& runtime, VisibleDateInspectorRow row,
                                                   QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_row(std::move(row)) {
    m_description = new AccessibleWidget(QAccessible::Grouping, this);
    m_name = new AccessibleWidget(QAccessible::StaticText, m_description);
    m_name->setPaint([this](QPainter& painter, const QRectF& bounds) {
        const QString whole = QString::fromStdString(m_row.activityName);
        const QFont font = fontFor(systemFont(14, QFont::DemiBold), whole);
        painter.setFont(font);
        painter.setOpacity(paintOpacity());
        painter.setPen(CalendarHomeStyle::color("#4B4852"));
        const QString name = QFontMetrics(font).elidedText(whole, Qt::ElideRight, static_cast<int>(bounds.width()));
        painter.drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter, name);
    });
    m_status = new StyledTextLabel(m_description);
    m_availability = new WrappedTextLabel(m_description);
    m_availability->setFont(systemFont(11));

    const std::array<const char*, 3> titles{"None", "Partial", "Complete"};
    const std::array<const char*, 3> symbols{"minus", "circle.lefthalf.filled", "checkmark"};
    for (int index = 0; index < 3; ++index) {
        auto* button =
            new ChoiceButton(this, titles[static_cast<std::size_t>(index)], symbols[static_cast<std::size_t>(index)]);
        connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        m_choices[static_cast<std::size_t>(index)] = button;
    }
    m_selection.setDuration(animationMilliseconds);
    m_selection.setEasingCurve(QEasingCurve::InOutQuad);
    m_selection.setStartValue(0.0);
    m_selection.setEndValue(1.0);
    connect(&m_selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = value.toDouble();
        const int current = choiceOf(m_row.completionLevel);
        for (int index = 0; index < 3; ++index) {
            const double from = index == m_previousChoice ? 1 : 0;
            const double to = index == current ? 1 : 0;
            m_choices[static_cast<std::size_t>(index)]->setSelection(from + (to - from) * progress);
        }
    });
    m_previousChoice = choiceOf(m_row.completionLevel);
    refresh(false);
}

std::vector<QWidget*> DateInspectorActivityRow::choiceButtons() const {
    return {m_choices.begin(), m_choices.end()};
}

bool DateInspectorActivityRow::isMotionReduced() const {
    return SystemAccessibilitySettings::isMotionReduced(m_runtime.configuration().reduceMotionOverride);
}

void DateInspectorActivityRow::setRow(VisibleDateInspectorRow row) {
    if (row == m_row) {
        return;
    }
    const bool levelChanged = row.completionLevel != m_row.completionLevel;
    if (levelChanged) {
        m_previousChoice = choiceOf(m_row.completionLevel);
    }
    m_row = std::move(row);
    refresh(levelChanged && !isMotionReduced() && isVisible());
}

void DateInspectorActivityRow::refresh(bool animated) {
    const QString name = QString::fromStdString(m_row.activityName);
    setAccessibleNameIfChanged(this, name);
    setEnabled(m_row.isRecordable);
    const QColor secondary = CalendarHomeStyle::withOpacity(CalendarHomeStyle::color("#97929C"), paintOpacity());
    m_status->setColor(secondary);
    m_availability->setColor(secondary);
    setToolTipIfChanged(m_description, isMotionReduced() ? QStringLiteral("Progress changes without animation")
                                                         : QStringLiteral("Progress changes with animation"));
    setAccessibleNameIfChanged(m_name, name + QStringLiteral(", completion progress"));
    m_name->setAccessibleValue(QString::fromStdString(m_row.progressAccessibilityValue));
    setToolTipIfChanged(m_name, name);
    m_name->update();
    m_status->setText(statusText(m_row.completionLevel), 12, Weight::regular);
    if (m_row.recordingAvailabilityText) {
        const QString availability = QString::fromStdString(*m_row.recordingAvailabilityText);
        m_availability->setText(availability);
        m_availability->setAccessibleLabel(m_row.isHistorySnapshot ? name + QStringLiteral(", ") + availability
                                                                   : availability);
    }
    m_availability->setVisible(m_row.recordingAvailabilityText.has_value());
    const int current = choiceOf(m_row.completionLevel);
    for (int index = 0; index < 3; ++index) {
        ChoiceButton* button = m_choices[static_cast<std::size_t>(index)];
        // Partial, Complete and Clear record: the labels come in that order.
        const std::size_t labelIndex = index == 0 ? 2 : static_cast<std::size_t>(index - 1);
        const QString label =
            labelIndex < m_row.actionLabels.size() ? QString::fromStdString(m_row.actionLabels[labelIndex]) : QString();
        setAccessibleNameIfChanged(button, label);
        setToolTipIfChanged(button, label);
        button->setChoiceSelected(index == current);
    }
    m_selection.stop();
    if (animated) {
        m_selection.start();
    } else {
        m_previousChoice = current;
        for (int index = 0; index < 3; ++index) {
            m_choices[static_cast<std::size_t>(index)]->setSelection(index == current ? 1 : 0);
        }
    }
    relayout();
    update();
}

void DateInspectorActivityRow::choose(int choice) {
    const Uuid id = m_row.activitySeriesID;
    switch (choice) {
    case 0:
        if (m_row.completionLevel) {
            RuntimeAction::perform([this, id] { m_runtime.clearActivityRecord(id); });
        }
        break;
    case 1:
        RuntimeAction::perform([this, id] { m_runtime.setCompletionLevel(CompletionLevel::partial, id); });
        break;
    default:
        RuntimeAction::perform([this, id] { m_runtime.setCompletionLevel(CompletionLevel::complete, id); });
        break;
    }
}

int DateInspectorActivityRow::descriptionHeight(int width) const {
    const int textWidth = std::max(0, width - markerWidth - rowSpacing);
    const int nameHeight = static_cast<int>(std::ceil(QFontMetricsF(systemFont(14, QFont::DemiBold)).height()));
    int column = nameHeight + 3 + m_status->sizeHint().height();
    if (m_row.recordingAvailabilityText) {
        column += 3 + m_availability->heightForWidth(textWidth);
    }
    return std::max(markerHeight, column);
}

int DateInspectorActivityRow::heightForWidth(int width) const {
    const int description = descriptionHeight(width - choicesWidth - rowSpacing);
    return std::max(description, choiceHeight + 2 * choicesPadding) + 2 * rowVertical;
}

void DateInspectorActivityRow::relayout() {
    const int descriptionWidth = std::max(0, width() - choicesWidth - rowSpacing);
    const int description = descriptionHeight(descriptionWidth);
    m_description->setGeometry(0, (height() - description) / 2, descriptionWidth, description);
    const int textLeft = markerWidth + rowSpacing;
    const int textWidth = std::max(0, descriptionWidth - textLeft);
    const int nameHeight = static_cast<int>(std::ceil(QFontMetricsF(systemFont(14, QFont::DemiBold)).height()));
    int column = nameHeight + 3 + m_status->sizeHint().height();
    const int availabilityHeight = m_row.recordingAvailabilityText ? m_availability->heightForWidth(textWidth) : 0;
    if (m_row.recordingAvailabilityText) {
        column += 3 + availabilityHeight;
    }
    int y = (description - column) / 2;
    m_name->setGeometry(textLeft, y, textWidth, nameHeight);
    y += nameHeight + 3;
    m_status->setGeometry(textLeft, y, std::min(textWidth, m_status->sizeHint().width()),
                          m_status->sizeHint().height());
    y += m_status->sizeHint().height() + 3;
    m_availability->setGeometry(textLeft, y, textWidth, availabilityHeight);

    const int choicesLeft = width() - choicesWidth;
    const int buttonWidth = (choicesWidth - 2 * choicesPadding) / 3;
    const int top = (height() - choiceHeight) / 2;
    for (int index = 0; index < 3; ++index) {
        m_choices[static_cast<std::size_t>(index)]->setGeometry(choicesLeft + choicesPadding + index * buttonWidth, top,
                                                                buttonWidth, choiceHeight);
    }
}

void DateInspectorActivityRow::resizeEvent(QResizeEvent*) {
    relayout();
}

void DateInspectorActivityRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF marker(0, m_description->y() + (m_description->height() - markerHeight) / 2.0, markerWidth,
                        markerHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activityQColor(m_row.colorHex));
    painter.drawRoundedRect(marker, markerWidth / 2.0, markerWidth / 2.0);
    const QRectF choices(width() - choicesWidth, (height() - choiceHeight) / 2.0 - choicesPadding, choicesWidth,
                         choiceHeight + 2 * choicesPadding);
    painter.setBrush(CalendarHomeStyle::segmentedSurface());
    painter.drawRoundedRect(choices, 12, 12);
}
