/*
 * Shows one activity of a day with three choice buttons and sends a click on one of them to the
 * runtime. A click does not alter the row: the new level comes back through setRow, which
 * remembers the old choice, replaces m_row and calls refresh. refresh brings texts, accessibility
 * and buttons into line with m_row and either starts the selection animation or sets its end state
 * at once. Sizes come from descriptionHeight, which heightForWidth and relayout share, so the
 * height promised to the parent fits what is placed.
 */
#include "Views/Records/DateInspectorActivityRow.h"

#include "Platform/QtText.h"
#include "Platform/Text.h"
#include "Presentation/Records/ActivityColor.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Records/DateInspectorChoiceButton.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/DrawnToolTip.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int rowVertical = 16;
constexpr int choicesPadding = 4;
constexpr int choiceHeight = 36;
constexpr int markerWidth = 6;
constexpr int markerHeight = 36;
constexpr int rowSpacing = 12;
constexpr int animationMilliseconds = 200;

// The level each choice records, in the buttons' order: None, Partial, Complete.
constexpr std::array<std::optional<CompletionLevel>, 3> choiceLevels{std::nullopt, CompletionLevel::partial,
                                                                     CompletionLevel::complete};

// The position in choiceLevels doubles as the button index: an absent level gives 0, partial 1 and
// complete 2. A level outside the table would give 3, which matches no button.
int choiceOf(const std::optional<CompletionLevel>& level) {
    return static_cast<int>(std::find(choiceLevels.begin(), choiceLevels.end(), level) - choiceLevels.begin());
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
    // The name is read from m_row at each painting, so refresh only has to ask for an update after
    // the row has changed.
    m_name->setPaint([this](QPainter& painter, const QRectF& bounds) {
        const QString whole = QString::fromStdString(m_row.activityName);
        const QFont font = fontFor(systemFont(14, QFont::DemiBold), whole);
        painter.setOpacity(paintOpacity());
        FontTextLabel::drawLine(painter, bounds, Qt::AlignLeft | Qt::AlignVCenter, whole, font,
                                CalendarHomeStyle::color("#4B4852"));
    });
    m_status = new StyledTextLabel(m_description);
    m_availability = new FontTextLabel(systemFont(11), Qt::black, m_description);
    m_availability->setWrapping(true);
    m_availability->setBreaksWithinWords(true);
    m_availability->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const std::array<const char*, 3> titles{"None", "Partial", "Complete"};
    const std::array<const char*, 3> symbols{"minus", "circle.lefthalf.filled", "checkmark"};
    for (int index = 0; index < 3; ++index) {
        auto* button = new DateInspectorChoiceButton(titles[static_cast<std::size_t>(index)],
                                                     symbols[static_cast<std::size_t>(index)], this);
        // The level is captured by value for each button, which ties the order of choiceLevels to
        // the order of the titles and symbols above.
        connect(button, &QAbstractButton::clicked, this,
                [this, level = choiceLevels[static_cast<std::size_t>(index)]] { choose(level); });
        m_choices[static_cast<std::size_t>(index)] = button;
    }
    m_selection.setDuration(animationMilliseconds);
    m_selection.setEasingCurve(QEasingCurve::InOutQuad);
    m_selection.setStartValue(0.0);
    m_selection.setEndValue(1.0);
    // Each step blends every button from its old look to its new one. Going from None to Complete,
    // a progress of 0.25 gives None 0.75, Partial 0 and Complete 0.25. The current choice is read
    // from m_row at each step, while the old one stays in m_previousChoice until an unanimated
    // refresh or the next change of level.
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
        // The old choice has to be taken before m_row is overwritten below, because nothing else
        // still holds the old level.
        m_previousChoice = choiceOf(m_row.completionLevel);
    }
    m_row = std::move(row);
    // A hidden row goes straight to its final look. So does a change that leaves the level alone,
    // even while the selection is still moving: the animation is then stopped and the buttons jump
    // to their end state.
    refresh(levelChanged && !isMotionReduced() && isVisible());
}

void DateInspectorActivityRow::refresh(bool animated) {
    const QString name = QString::fromStdString(m_row.activityName);
    setAccessibleNameIfChanged(this, name);
    // Disabling the row disables its child widgets too, so the three choice buttons need no call
    // of their own.
    setEnabled(m_row.isRecordable);
    // The two labels paint themselves, outside this row's painter, so the fade has to be part of
    // the colour they are given.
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
    // Without a text the label keeps its previous one, but it is hidden below and counts for no
    // height in the layout.
    if (m_row.recordingAvailabilityText) {
        const std::string& text = *m_row.recordingAvailabilityText;
        const QString availability = QString::fromStdString(text);
        // What is read aloud and what is drawn differ: a history snapshot's label starts with the
        // activity's name, and the spoken text carries no direction marks from the isolation
        // below.
        m_availability->setAccessibleLabel(m_row.isHistorySnapshot ? name + QStringLiteral(", ") + availability
                                                                   : availability);
        // The date is drawn as one unit in its own direction, inside the English sentence.
        const std::string_view prefix = VisibleDateInspectorRow::availableFromPrefix;
        m_availability->setText(text.starts_with(prefix)
                                    ? qText(std::string(prefix) + Text::isolated(text.substr(prefix.size())))
                                    : availability);
    }
    m_availability->setVisible(m_row.recordingAvailabilityText.has_value());
    const int current = choiceOf(m_row.completionLevel);
    // The tooltips draw the name as one unit in its own direction.
    const std::vector<std::string> drawnLabels =
        VisibleDateInspectorRow::actionLabelsFor(Text::isolated(m_row.activityName));
    for (int index = 0; index < 3; ++index) {
        DateInspectorChoiceButton* button = m_choices[static_cast<std::size_t>(index)];
        // Partial, Complete and Clear record: the labels come in that order.
        const std::size_t labelIndex = index == 0 ? 2 : static_cast<std::size_t>(index - 1);
        // The row's labels and the drawn ones are read at the same index, so the two lists have to
        // pair up entry by entry. A button without a label gets an empty name and an empty
        // tooltip.
        const bool isLabelled = labelIndex < m_row.actionLabels.size();
        const QString label = isLabelled ? QString::fromStdString(m_row.actionLabels[labelIndex]) : QString();
        setAccessibleNameIfChanged(button, label);
        DrawnToolTip::set(button, label, isLabelled ? qText(drawnLabels.at(labelIndex)) : QString());
        button->setTint(activityQColor(m_row.colorHex), paintOpacity());
        button->setChoiceSelected(index == current);
    }
    // Starting an animation that is already running does nothing in Qt, so it is stopped first; a
    // second change during the movement then begins again from 0.
    m_selection.stop();
    if (animated) {
        m_selection.start();
    } else {
        // With no movement the old and the current choice are made equal, so nothing is left to
        // blend from.
        m_previousChoice = current;
        for (int index = 0; index < 3; ++index) {
            m_choices[static_cast<std::size_t>(index)]->setSelection(index == current ? 1 : 0);
        }
    }
    // The status and the availability text may have changed size, so the children are placed again
    // within the row's present height. The row's own height is the parent's to set, from
    // heightForWidth.
    relayout();
    update();
}

// Choosing None when nothing is recorded calls nothing. Choosing a level that is already recorded
// is still passed to the runtime.
void DateInspectorActivityRow::choose(std::optional<CompletionLevel> level) {
    const Uuid id = m_row.activitySeriesID;
    if (level) {
        RuntimeAction::perform([this, id, level = *level] { m_runtime.setCompletionLevel(level, id); });
    } else if (m_row.completionLevel) {
        RuntimeAction::perform([this, id] { m_runtime.clearActivityRecord(id); });
    }
}

// The text column starts 18 points in, past the marker and its gap, so a width of 150 leaves 132
// for wrapping the availability text. The result is never below the marker's height of 36.
int DateInspectorActivityRow::descriptionHeight(int width) const {
    const int textWidth = std::max(0, width - markerWidth - rowSpacing);
    const int nameHeight = static_cast<int>(std::ceil(QFontMetricsF(systemFont(14, QFont::DemiBold)).height()));
    int column = nameHeight + 3 + m_status->sizeHint().height();
    if (m_row.recordingAvailabilityText) {
        column += 3 + m_availability->heightForWidth(textWidth);
    }
    return std::max(markerHeight, column);
}

// The choices and their gap take 250 points, so a row 400 wide leaves 150 for the description.
// However short the texts are, the row is at least 76 high: 36 for the buttons, 8 for their
// padding and 32 for the margins.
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
    // These sums have to match those in descriptionHeight; a change to one alone would push the
    // texts out of the space reserved for them.
    int column = nameHeight + 3 + m_status->sizeHint().height();
    const int availabilityHeight = m_row.recordingAvailabilityText ? m_availability->heightForWidth(textWidth) : 0;
    if (m_row.recordingAvailabilityText) {
        column += 3 + availabilityHeight;
    }
    // A column shorter than the marker is centred against it; otherwise the description is as high
    // as the column and this gives 0.
    int y = (description - column) / 2;
    m_name->setGeometry(textLeft, y, textWidth, nameHeight);
    y += nameHeight + 3;
    m_status->setGeometry(textLeft, y, std::min(textWidth, m_status->sizeHint().width()),
                          m_status->sizeHint().height());
    y += m_status->sizeHint().height() + 3;
    m_availability->setGeometry(textLeft, y, textWidth, availabilityHeight);

    const int choicesLeft = width() - choicesWidth;
    // Integer division makes each button 76 wide, as 230 / 3 is cut down. The buttons start 4, 80
    // and 156 points into the surface and end at 232 of its 238, so the right margin is 6 rather
    // than 4.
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
    // The marker follows the description's position, so relayout has to have placed that first.
    // Dividing by 2.0 keeps a half point when the difference is odd.
    const QRectF marker(0, m_description->y() + (m_description->height() - markerHeight) / 2.0, markerWidth,
                        markerHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activityQColor(m_row.colorHex));
    painter.drawRoundedRect(marker, markerWidth / 2.0, markerWidth / 2.0);
    // The surface behind the buttons is 44 high, the buttons' 36 and 4 of padding above and below.
    // The buttons are child widgets and so paint over it.
    const QRectF choices(width() - choicesWidth, (height() - choiceHeight) / 2.0 - choicesPadding, choicesWidth,
                         choiceHeight + 2 * choicesPadding);
    painter.setBrush(CalendarHomeStyle::segmentedSurface());
    painter.drawRoundedRect(choices, 12, 12);
}
