/*
 * Lays two fixed-size segments on a painted track and keeps their look in step with the runtime's
 * selected page. Control runs in a circle: a click asks the runtime to select a page, its
 * selectedPageChanged signal calls refresh(), and refresh() restyles both segments. The click
 * handler changes no look itself, so the runtime stays the one source of what is selected.
 */
#include "Views/Common/PrimaryPageSwitcher.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/CalendarHomeButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Widgets/StyledButton.h"

#include <QPainter>

namespace {

// The index here is also the index into m_segments, and selectedSegment() has 0 for activity and 1
// for the other page written out, so a new order must be made in both places.
constexpr std::array<PrimaryPage, 2> pages{PrimaryPage::activity, PrimaryPage::calendar};

} // namespace

PrimaryPageSwitcher::PrimaryPageSwitcher(ApplicationRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_runtime(runtime) {
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::primaryPageSwitch));
    setFixedSize(sizeHint());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const PrimaryPage page = pages[index];
        auto* segment =
            new StyledButton(std::make_shared<CalendarHomeButtonStyle>(false), this, StyledButton::Kind::choice);
        // The segments start at x = 4 and x = 4 + 88 = 92, which fills the 184 by 44 size from
        // sizeHint() with a margin of 4 all round.
        segment->setGeometry(padding + static_cast<int>(index) * segmentWidth, padding, segmentWidth, segmentHeight);
        segment->setAccessibleName(QString::fromUtf8(label(page)));
        // The page is captured by value since the loop variable is gone by the time of a click.
        // perform() drops a documented failure and lets others through.
        connect(segment, &QAbstractButton::clicked, this,
                [this, page] { RuntimeAction::perform([this, page] { m_runtime.select(page); }); });
        m_segments[index] = segment;
    }
    connect(&m_runtime, &ApplicationRuntime::selectedPageChanged, this, &PrimaryPageSwitcher::refresh);
    // The signal tells only of later changes, so the first look has to be set here.
    refresh();
}

QSize PrimaryPageSwitcher::sizeHint() const {
    return QSize(2 * segmentWidth + 2 * padding, segmentHeight + 2 * padding);
}

StyledButton* PrimaryPageSwitcher::selectedSegment() const {
    return m_segments[m_runtime.selectedPage() == PrimaryPage::activity ? 0 : 1];
}

void PrimaryPageSwitcher::refresh() {
    const bool reduced = SystemAccessibilitySettings::isMotionReduced(m_runtime.configuration().reduceMotionOverride);
    setToolTip(QString::fromUtf8(reduced ? AccessibilityLabels::pagesChangeWithoutAnimation
                                         : AccessibilityLabels::pagesChangeWithAnimation));
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const bool selected = pages[index] == m_runtime.selectedPage();
        StyledButton* segment = m_segments[index];
        // The style object carries the selected flag, which paintEvent() reads back to find the
        // segment that gets a shadow.
        segment->setButtonStyle(std::make_shared<CalendarHomeButtonStyle>(selected));
        // Repaints the switcher itself, because the shadow is drawn on the track and not by the
        // segment.
        QWidget::update();
        segment->setSelectedTrait(selected);
        segment->setLabelText(
            StyledText(label(pages[index]), 14,
                       selected ? CalendarHomeTypography::Weight::medium : CalendarHomeTypography::Weight::regular));
        segment->setLabelColor(CalendarHomeStyle::color(selected ? "#5D5885" : "#76747D"));
    }
}

void PrimaryPageSwitcher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectanglePath(QRectF(rect()), cornerRadius), CalendarHomeStyle::pageSwitcherSurface());
    // The selected segment's shadow falls on the track, beyond the segment itself.
    for (const StyledButton* segment : m_segments) {
        // The unchecked cast holds because both the constructor and refresh() give the segments
        // this style class; another style on a segment would break it.
        if (static_cast<const CalendarHomeButtonStyle&>(segment->buttonStyle()).isSelected()) {
            DropShadow::paint(painter,
                              roundedRectanglePath(QRectF(segment->geometry()), CalendarHomeButtonStyle::cornerRadius),
                              CalendarHomeStyle::color("#000000", 0.07), 2, QPointF(0, 1));
        }
    }
}
