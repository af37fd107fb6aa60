/*
 * Shows the activities as a scrolling column of rows with an add button, and overlays the drag
 * views or the edit veil. Changes in the recordings, the edit session or the reorder session all
 * lead to refresh(), which matches existing widgets to the current data by identifier and then
 * lays everything out. Rows survive a refresh so that an edited field keeps its text and focus.
 * The order inside refresh() matters: focus is inspected first, rows are replaced next, controls
 * are disabled after that, and scrolling comes once geometry is set. Drag overlays exist only
 * outside an edit, the veil only during one.
 */
#include "Views/Records/ActivityPresetManagementView.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Records/ActivityPresetRow.h"
#include "Views/Records/ActivityReorderAutoscroll.h"
#include "Views/Records/ActivityReorderInteractionView.h"
#include "Views/Records/ActivityReorderSession.h"
#include "Views/Style/ApplicationCircleButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/StyledText.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/StyledButton.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <algorithm>
#include <iterator>

namespace {

using Weight = CalendarHomeTypography::Weight;

constexpr int addSide = 44;
constexpr int addTop = 16;
constexpr int emptyHeight = 260;
// Shared by the strips and the corner mask, which meet edge to edge and would show a seam if their
// shades differed.
constexpr double veilOpacity = 0.62;

// One strip of the veil: a click on it finishes the edit.
class CommitRegion : public QWidget {
public:
    CommitRegion(ApplicationRuntime& runtime, QWidget* parent) : QWidget(parent), m_runtime(runtime) {
        AccessibilityIdentity::setHidden(this, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), CalendarHomeStyle::withOpacity(CalendarHomeStyle::background(), veilOpacity));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // Finishing the edit can rebuild the veil while this handler is still running.
            // updateVeil() therefore uses deleteLater(), which keeps this widget alive until
            // control is back in the event loop.
            m_runtime.finishActivityPresetEditFromOutside();
        }
    }

private:
    ApplicationRuntime& m_runtime;
};

// The four corners of the edited row's frame outside its rounded card, dimmed like the veil; clicks pass through.
class CornerMask : public QWidget {
public:
    explicit CornerMask(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibilityIdentity::setHidden(this, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // With the odd-even rule a point inside both shapes is left out, so only the area between
        // the rectangle and its rounded version is filled.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(rect()));
        path.addPath(roundedRectanglePath(QRectF(rect()), ActivityPresetRow::cornerRadius));
        painter.fillPath(path, CalendarHomeStyle::withOpacity(CalendarHomeStyle::background(), veilOpacity));
    }
};

// Controls an edit disables are disabled last, once the edit's field holds the focus: a focused control that is
// disabled hands the focus down the Tab order, past controls a reader would hear.
void enableOrDisableLater(QWidget* widget, bool enabled, std::vector<QWidget*>& disabled) {
    // Enabling happens at once. A widget to be disabled is only collected, and one that is
    // disabled already is not collected again.
    if (enabled) {
        widget->setEnabled(true);
    } else if (widget->isEnabled()) {
        disabled.push_back(widget);
    }
}

} // namespace

ActivityPresetManagementView::ActivityPresetManagementView(ApplicationRuntime& runtime,
                                                           ActivityReorderSession* reorderSession, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_session(reorderSession) {
    // The view takes ownership of the session passed in.
    m_session->setParent(this);
    m_scroll = new TransparentScrollArea(this);
    m_scroll->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::activityScroll));
    m_content = new QWidget();
    // Paint events of the content are caught in eventFilter() to draw the cards of the rows behind
    // them.
    m_content->installEventFilter(this);
    m_scroll->setContent(m_content);
    // The viewport can change size without this view doing so, and the layout depends on the
    // viewport's size.
    m_scroll->viewport()->installEventFilter(this);
    m_autoscroll = new ActivityReorderAutoscroll(m_scroll, *m_session);

    m_empty = new AccessibleWidget(QAccessible::Grouping, m_content);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* symbol = new AccessibleWidget(QAccessible::Graphic, m_empty);
    AccessibilityIdentity::setHidden(symbol, true);
    symbol->setPaint([](QPainter& painter, const QRectF& bounds) {
        SymbolPainter::draw(painter, "list.bullet.rectangle", bounds, CalendarHomeStyle::color("#AAA7B0"), 30,
                            SymbolPainter::Weight::light);
    });
    symbol->resize(40, 30);
    for (const auto& [line, size, weight, color] :
         {std::tuple{"No activities yet", 18.0, Weight::medium, "#353540"}, // the page's ink
          std::tuple{"Use the plus button below to add an activity", 13.0, Weight::regular, "#97929C"}}) {
        auto* text = new AccessibleWidget(QAccessible::StaticText, m_empty);
        text->setAccessibleName(QString::fromUtf8(line));
        text->setObjectName(QString::fromUtf8(line));
        // Copied into the paint function together with its colour, because both locals end with
        // the loop pass.
        const StyledText styled(line, size, weight);
        const QColor colour = CalendarHomeStyle::color(color);
        text->setPaint([styled, colour](QPainter& painter, const QRectF& bounds) {
            styled.draw(painter, bounds, Qt::AlignCenter, colour);
        });
        // Rounded up, with 2 to spare in width, so that fractional text sizes are not cut off.
        text->resize(static_cast<int>(std::ceil(styled.width())) + 2, static_cast<int>(std::ceil(styled.height())));
    }

    m_add = new StyledButton(std::make_shared<ApplicationCircleButtonStyle>(CalendarHomeStyle::color("#EBE9ED"),
                                                                            CalendarHomeStyle::color("#E5E2E7")),
                             m_content);
    m_add->setFixedSize(addSide, addSide);
    m_add->setAccessibleLabel(QString::fromUtf8(AccessibilityLabels::addActivity));
    m_add->setLabelColor(CalendarHomeStyle::color("#77747F"));
    m_add->setLabel([](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        SymbolPainter::draw(painter, "plus", rect, color, 21, SymbolPainter::Weight::light);
    });
    applicationPointingCursor(m_add);
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_runtime.beginActivityPresetCreation(); });

    connect(&m_runtime, &ApplicationRuntime::recordingSnapshotChanged, this, &ActivityPresetManagementView::refresh);
    connect(&m_runtime, &ApplicationRuntime::activityPresetEditSessionChanged, this,
            &ActivityPresetManagementView::refresh);
    connect(m_session, &ActivityReorderSession::changed, this, &ActivityPresetManagementView::refresh);
    // Builds the first set of rows; the connections above only report later changes.
    refresh();
}

// Searches m_rows alone, so the answer depends on how far a running refresh() has come. Null means
// that no such row is listed.
ActivityPresetRow* ActivityPresetManagementView::row(const Uuid& rowID) const {
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const ActivityPresetRow* row) { return row->rowID() == rowID; });
    return found != m_rows.end() ? *found : nullptr;
}

void ActivityPresetManagementView::refresh() {
    const std::vector<VisibleActivityPreset> presets = m_runtime.activityPresets();
    const std::optional<VisibleActivityPresetEditSession> session = m_runtime.activityPresetEditSession();
    const bool editing = session.has_value();
    // Seen before the rows change: Qt hands the focus of a field that goes on to whatever control comes next.
    const ActivityPresetRow* shownEdit = m_shownSession ? row(m_shownSession->id) : nullptr;
    const QWidget* focusedBefore = QApplication::focusWidget();
    const bool wasFocusInEdit =
        shownEdit != nullptr && focusedBefore != nullptr && shownEdit->isAncestorOf(focusedBefore);
    // Only the step from no edit to an edit resets the drag, not each later change of the same
    // edit.
    if (editing && !m_wasEditing) {
        // An edit ends any drag.
        const QSignalBlocker blocker(m_session);
        // With its signals blocked, the session cannot start another refresh() from inside this
        // one.
        m_session->reset();
    }
    m_wasEditing = editing;

    // placeRows() takes reused rows out of m_rows, so the old order is kept here for finding a
    // removed row's neighbour.
    const std::vector<ActivityPresetRow*> before = m_rows;
    std::vector<QWidget*> disabled;
    std::vector<ActivityPresetRow*> rows = placeRows(presets, session, disabled);
    enableOrDisableLater(m_add, !editing, disabled);
    // What placeRows did not take again has gone.
    removeRows(m_rows, before, rows);
    // Must come before the calls below, which look rows up through row() and m_rows.
    m_rows = std::move(rows);
    placeDragViews(presets, editing);
    // The hint also stays away while a first activity is being added, since that activity's row is
    // on screen.
    m_empty->setVisible(presets.empty() && !(editing && session->isNew()));
    updateFocusOrder();
    // The focus order is set first, then the collected widgets are disabled, which may move the
    // focus to the name field.
    disableAfterFocus(disabled, session);
    relayout();

    // A row opened for editing, a new one and one whose name is typed show in full, the list's padding around them.
    if (editing && session != m_shownSession) {
        // Comes after relayout(), because scrolling needs the row's new position. The whole
        // session is compared, so a typed letter also brings the row back into view.
        if (ActivityPresetRow* edited = row(session->id)) {
            m_scroll->ensureWidgetVisible(edited, 0, verticalPadding);
        }
    }
    // Holds a value only when an edit gave way to none. Switching from one edit straight to
    // another leaves it empty.
    const std::optional<VisibleActivityPresetEditSession> ended =
        m_shownSession && !editing ? m_shownSession : std::nullopt;
    // A new activity saved (its row stays, last): the add button below it comes into view for the next one, as far as
    // the row stays whole. During the edit the list stays where the row brought it, with room below to scroll on.
    if (ended && ended->isNew()) {
        if (ActivityPresetRow* added = row(ended->id)) {
            // The second call has the last word: if the button and the row do not both fit, the
            // row is the one shown whole.
            m_scroll->ensureWidgetVisible(m_add, 0, verticalPadding);
            m_scroll->ensureWidgetVisible(added, 0, verticalPadding);
        }
    }
    // Replaced only now, since the steps above compare against the session shown before.
    m_shownSession = session;
    if (ended) {
        keepFocusAfterEdit(*ended, wasFocusInEdit);
    }
}

// Rows keyed by their identifier keep their widgets (and the edited row its field); the rows taken again leave
// m_rows, which keeps those that have gone.
std::vector<ActivityPresetRow*>
ActivityPresetManagementView::placeRows(const std::vector<VisibleActivityPreset>& presets,
                                        const std::optional<VisibleActivityPresetEditSession>& session,
                                        std::vector<QWidget*>& disabled) {
    const bool editing = session.has_value();
    const bool adding = editing && session->isNew();
    std::vector<ActivityPresetRow*> rows;
    // Hands a row over to the new list by removing it from m_rows, so a row cannot be both reused
    // and treated as gone. Null means that the caller has to create one.
    const auto take = [&](const Uuid& id) -> ActivityPresetRow* {
        const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                        [&](const ActivityPresetRow* row) { return row->rowID() == id; });
        if (found == m_rows.end()) {
            return nullptr;
        }
        ActivityPresetRow* row = *found;
        m_rows.erase(found);
        return row;
    };
    for (const VisibleActivityPreset& preset : presets) {
        // A new activity is listed once it is saved, a moment before its edit ends: its row is still the edited one.
        const bool editingThis =
            editing && (session->activitySeriesID == preset.id || (adding && session->id == preset.id));
        const std::optional<VisibleActivityPresetEditSession> rowSession =
            editingThis ? session : std::optional<VisibleActivityPresetEditSession>();
        ActivityPresetRow* row = take(preset.id);
        if (row == nullptr) {
            row = new ActivityPresetRow(m_runtime, preset, rowSession, m_content);
        } else {
            row->setPreset(preset);
            row->setEditSession(rowSession);
        }
        // During an edit only the edited row stays enabled.
        enableOrDisableLater(row, !editing || editingThis, disabled);
        row->setDropTarget(!editing && m_session->targetID() == preset.id);
        row->setReordering(m_session->sourceID().has_value());
        // The dragged activity's row is hidden, and its placeholder stands in the same slot. With
        // no drag the empty source differs from each identifier, so the row shows.
        row->setVisible(editing || m_session->sourceID() != preset.id);
        rows.push_back(row);
    }
    const bool isNewListed = std::any_of(
        rows.begin(), rows.end(), [&](const ActivityPresetRow* row) { return adding && row->rowID() == session->id; });
    // A new activity that is not listed yet gets a row without a preset at the end. It is keyed by
    // the session's identifier, which the saved activity keeps, so the loop above later finds the
    // same widget and its field survives the save.
    if (adding && !isNewListed) {
        ActivityPresetRow* row = take(session->id);
        if (row == nullptr) {
            row = new ActivityPresetRow(m_runtime, std::nullopt, session, m_content);
        } else {
            row->setEditSession(session);
        }
        row->show();
        rows.push_back(row);
    }
    return rows;
}

// Moves the focus out of rows that are about to disappear, then hides and releases them.
void ActivityPresetManagementView::removeRows(const std::vector<ActivityPresetRow*>& gone,
                                              const std::vector<ActivityPresetRow*>& before,
                                              const std::vector<ActivityPresetRow*>& after) {
    for (ActivityPresetRow* row : gone) {
        // Focus leaves a row before it goes, for its neighbour (a deleted activity's) or Add activity (a new row's):
        // a focused control that hides hands the focus down the Tab order, past controls a reader would hear.
        ActivityPresetRow* next = row->preset() ? neighbour(row, before, after) : nullptr;
        // A neighbour that does not take Tab focus is passed over for the add button.
        QWidget* successor = next != nullptr && (next->focusPolicy() & Qt::TabFocus) != 0
                                 ? static_cast<QWidget*>(next)
                                 : static_cast<QWidget*>(m_add);
        // Recorded only for activities that were listed. Dropping an unsaved new row leaves the
        // earlier value alone.
        if (row->preset()) {
            m_focusAfterRemoval = successor;
        }
        const QWidget* focused = QApplication::focusWidget();
        // The focus moves only if it was inside this row. Visibility is measured relative to the
        // content, so it does not matter whether the page itself is on screen.
        if (focused != nullptr && row->isAncestorOf(focused) && successor->isEnabled() &&
            successor->isVisibleTo(m_content)) {
            successor->setFocus(Qt::OtherFocusReason);
        }
        row->hide();
        // Deferred, because the removal may have been triggered by a control inside this very row.
        row->deleteLater();
    }
}

// Drag overlays and the placeholder only while nothing is edited. An overlay lives as long as its activity is listed:
// a drag under way holds the one it is over as its target, and the one it started from as its source.
void ActivityPresetManagementView::placeDragViews(const std::vector<VisibleActivityPreset>& presets, bool editing) {
    std::vector<ActivityReorderInteractionView*> overlays;
    if (!editing) {
        for (const VisibleActivityPreset& preset : presets) {
            // An overlay whose activity is still listed is taken out of m_overlays and used again,
            // so what remains afterwards belongs to activities that have gone. During an edit none
            // are taken, so all of them go.
            const auto found = std::find_if(m_overlays.begin(), m_overlays.end(), [&](const auto* overlay) {
                return overlay->preset() && overlay->preset()->id == preset.id;
            });
            ActivityReorderInteractionView* overlay = nullptr;
            if (found != m_overlays.end()) {
                overlay = *found;
                m_overlays.erase(found);
            } else {
                overlay = new ActivityReorderInteractionView(m_runtime, *m_session, m_content);
                overlay->setAutoscroll(m_autoscroll);
            }
            overlay->setPreset(preset);
            overlay->setRow(row(preset.id));
            overlay->show();
            overlays.push_back(overlay);
        }
    }
    for (ActivityReorderInteractionView* gone : m_overlays) {
        gone->hide();
        gone->deleteLater();
    }
    m_overlays = overlays;
    // Unlike overlays, placeholders are rebuilt on each refresh, and a drag has at most one.
    for (auto& [id, placeholder] : m_placeholders) {
        placeholder->hide();
        placeholder->deleteLater();
    }
    m_placeholders.clear();
    if (const std::optional<Uuid>& dragged = m_session->sourceID(); dragged && !editing && row(*dragged) != nullptr) {
        // This search must succeed, since the name is read from its result. Outside an edit each
        // row comes from the presets, and the condition above has found a row for the dragged
        // activity.
        const auto preset =
            std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.id == *dragged; });
        auto* placeholder = new AccessibleWidget(QAccessible::Graphic, m_content);
        placeholder->setAccessibleName(QStringLiteral("Dragging, ") + QString::fromStdString(preset->name));
        placeholder->setPaint([](QPainter& painter, const QRectF& bounds) {
            painter.fillPath(roundedRectanglePath(bounds, ActivityPresetRow::cornerRadius),
                             CalendarHomeStyle::color("#F1F0EF"));
        });
        placeholder->show();
        m_placeholders[*dragged] = placeholder;
    }
}

// Tab follows the list as drawn: row by row, then Add activity.
void ActivityPresetManagementView::updateFocusOrder() {
    // The add button closes the order, which is also its place on screen.
    std::vector<QWidget*> order;
    for (ActivityPresetRow* row : m_rows) {
        const std::vector<QWidget*> controls = row->focusOrder();
        order.insert(order.end(), controls.begin(), controls.end());
    }
    order.push_back(m_add);
    KeyboardFocus::setOrder(order);
}

// Runs after the rows are in place, so that the name field of an edit that has just begun can
// already take the focus.
void ActivityPresetManagementView::disableAfterFocus(const std::vector<QWidget*>& disabled,
                                                     const std::optional<VisibleActivityPresetEditSession>& session) {
    QLineEdit* field = session && row(session->id) != nullptr ? row(session->id)->nameField() : nullptr;
    for (QWidget* widget : disabled) {
        // Read anew for each widget, because an earlier pass may have moved the focus.
        const QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && widget->isAncestorOf(focused) && field != nullptr && field->isVisible()) {
            field->setFocus(Qt::OtherFocusReason);
        }
        widget->setEnabled(false);
    }
}

// Picks the nearest row that stays, looking below the removed one first and then above. With A, B,
// C, D and both B and C removed, B's neighbour is D; if D alone goes, it is C.
ActivityPresetRow* ActivityPresetManagementView::neighbour(const ActivityPresetRow* removed,
                                                           const std::vector<ActivityPresetRow*>& before,
                                                           const std::vector<ActivityPresetRow*>& after) {
    const auto stays = [&after](const ActivityPresetRow* row) {
        return std::find(after.begin(), after.end(), row) != after.end();
    };
    const auto at = std::find(before.begin(), before.end(), removed);
    if (at == before.end()) {
        return nullptr;
    }
    for (auto next = std::next(at); next != before.end(); ++next) {
        if (stays(*next)) {
            return *next;
        }
    }
    // A reverse iterator made from a position refers to the element before it, so the search
    // starts just above the removed row.
    for (auto previous = std::make_reverse_iterator(at); previous != before.rend(); ++previous) {
        if (stays(*previous)) {
            return *previous;
        }
    }
    return nullptr;
}

// The recorded widget may have been hidden or disabled since, so it is checked at the time of
// asking and null is returned if it could not take the focus now.
QWidget* ActivityPresetManagementView::focusAfterRemoval() const {
    QWidget* target = m_focusAfterRemoval;
    if (target == nullptr || !target->isVisible() || !target->isEnabled() ||
        (target->focusPolicy() & Qt::TabFocus) == 0) {
        return nullptr;
    }
    return target;
}

// The edit has ended: focus moves to the activity's row (a saved new activity keeps the edit's identity) when it
// stays and takes focus, else to Add activity (a new activity was dropped, or the row was deleted), unless it is
// elsewhere already.
void ActivityPresetManagementView::keepFocusAfterEdit(const VisibleActivityPresetEditSession& ended,
                                                      bool wasFocusInEdit) {
    const QWidget* focused = QApplication::focusWidget();
    // Null when the activity was deleted or a new one was dropped, which leads to the add button
    // below.
    ActivityPresetRow* edited = row(ended.id);
    // Lost: in the edit when it ended (wherever Qt has put it since), nowhere, on a hidden or dead control, on the
    // list's own frame, or left inside the edited row.
    const bool lost =
        wasFocusInEdit || focused == nullptr || !focused->isVisible() ||
        (isAncestorOf(focused) && (!m_content->isAncestorOf(focused) || (focused->focusPolicy() & Qt::TabFocus) == 0 ||
                                   (edited != nullptr && focused != edited && edited->isAncestorOf(focused))));
    // Focus on a visible control elsewhere in the application is left alone, and a hidden page
    // never claims the focus.
    if (!lost || !isVisible()) {
        return;
    }
    if (edited != nullptr && (edited->focusPolicy() & Qt::TabFocus) != 0 && edited->isVisible()) {
        edited->setFocus(Qt::OtherFocusReason);
    } else if (m_add->isEnabled()) {
        m_add->setFocus(Qt::OtherFocusReason);
    }
}

// Stacks the content from top to bottom with a running y, then sizes the content and rebuilds the
// veil from the final geometry.
void ActivityPresetManagementView::relayout() {
    const int viewportWidth = m_scroll->viewport()->width();
    const int viewportHeight = m_scroll->viewport()->height();
    // The outer limit at 0 keeps the width from turning negative in a viewport narrower than its
    // two paddings.
    const int listWidth = std::max(0, std::min(maximumListWidth, viewportWidth - 2 * horizontalPadding));
    const int left = (viewportWidth - listWidth) / 2;
    int y = verticalPadding;
    if (m_empty->isVisibleTo(m_content)) {
        m_empty->setGeometry(left, y, listWidth, emptyHeight);
        // The symbol and the two lines, 12 apart, centred as one block.
        const auto children = m_empty->findChildren<AccessibleWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Starts at -12 because each child adds its height and a gap, one gap too many. Heights of
        // 30, 22 and 16 give 92, so the block starts at (260 - 92) / 2 = 84.
        int total = -12;
        for (const AccessibleWidget* child : children) {
            total += child->height() + 12;
        }
        int inside = (emptyHeight - total) / 2;
        for (AccessibleWidget* child : children) {
            child->move((listWidth - child->width()) / 2, inside);
            inside += child->height() + 12;
        }
        y += emptyHeight + rowSpacing;
    }
    // Hidden rows keep their slot too, so the list does not close up while an activity is dragged.
    for (ActivityPresetRow* row : m_rows) {
        row->setGeometry(left, y, listWidth, ActivityPresetRow::rowHeight);
        y += ActivityPresetRow::rowHeight + rowSpacing;
    }
    for (ActivityReorderInteractionView* overlay : m_overlays) {
        if (ActivityPresetRow* target = row(overlay->preset()->id)) {
            // The overlay covers its row exactly and is raised above it to receive the pointer.
            overlay->setGeometry(target->geometry());
            overlay->raise();
            if (const auto placeholder = m_placeholders.find(overlay->preset()->id);
                placeholder != m_placeholders.end()) {
                placeholder->second->setGeometry(target->geometry());
            }
        }
    }
    y += addTop;
    // y already includes the spacing after the last row, so the button sits addTop further down.
    m_add->move((viewportWidth - addSide) / 2, y);
    y += addSide + verticalPadding;
    // At least as tall as the viewport, so that the veil also covers the empty space below a short
    // list.
    m_content->resize(viewportWidth, std::max(y, viewportHeight));
    // The strips are cut around the edited row, so they need its new geometry and the content's
    // new size.
    updateVeil();
    m_content->update();
}

// Rebuilt from nothing at each layout: up to four strips around the edited row plus a mask for its
// corners. Without an edit the old veil is removed and no new one is made.
void ActivityPresetManagementView::updateVeil() {
    for (QWidget* region : m_veil) {
        region->hide();
        region->deleteLater();
    }
    m_veil.clear();
    const auto& session = m_runtime.activityPresetEditSession();
    if (!session) {
        return;
    }
    ActivityPresetRow* edited = row(session->id);
    const QRect all(QPoint(0, 0), m_content->size());
    const QRect frame = edited != nullptr ? edited->geometry() : QRect();
    const QRect visible = frame.intersected(all);
    std::vector<QRect> strips;
    // With no edited row, or one wholly outside the content, a single strip covers everything, so
    // a click can still finish the edit.
    if (visible.isEmpty()) {
        strips.push_back(all);
    } else {
        // QRect's right() and bottom() name the last pixel inside, hence the + 1 and - 1. In
        // content of 600 by 800 with a row at (100, 24) sized 400 by 60, bottom() is 83 and
        // right() is 499. The strips are then 24 tall above, 716 below from y = 84, and 100 wide
        // on each side.
        strips = {QRect(0, 0, all.width(), visible.top()),
                  QRect(0, visible.bottom() + 1, all.width(), all.height() - visible.bottom() - 1),
                  QRect(0, visible.top(), visible.left(), visible.height()),
                  QRect(visible.right() + 1, visible.top(), all.width() - visible.right() - 1, visible.height())};
    }
    for (const QRect& strip : strips) {
        // A strip of no width or height is none.
        if (strip.width() <= 0 || strip.height() <= 0) {
            continue;
        }
        auto* region = new CommitRegion(m_runtime, m_content);
        region->setGeometry(strip);
        region->show();
        // Raised over the rows and the add button, so that these are dimmed and a click on them
        // ends the edit.
        region->raise();
        m_veil.push_back(region);
    }
    if (!visible.isEmpty()) {
        auto* corners = new CornerMask(m_content);
        // Uses the full frame and not the visible part, so that the rounded corners line up with
        // the card.
        corners->setGeometry(frame);
        corners->show();
        corners->raise();
        m_veil.push_back(corners);
    }
}

std::vector<QRect> ActivityPresetManagementView::commitRegions() const {
    std::vector<QRect> regions;
    for (const QWidget* region : m_veil) {
        // The corner mask sits in the same list but takes no clicks, so it is left out.
        if (dynamic_cast<const CommitRegion*>(region) != nullptr) {
            regions.push_back(region->geometry());
        }
    }
    return regions;
}

// The cards are painted on the content, beneath the row widgets. A hidden row, such as the dragged
// one, gets no card.
void ActivityPresetManagementView::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ActivityPresetRow* row : m_rows) {
        if (row->isVisibleTo(m_content)) {
            row->paintCard(painter, QRectF(row->geometry()));
        }
    }
}

bool ActivityPresetManagementView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::Paint) {
        // The painter ends with this block, before the content handles the same paint event
        // itself.
        QPainter painter(m_content);
        paintContent(painter);
    } else if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityPresetManagementView::resizeEvent(QResizeEvent*) {
    // Set first, because relayout() reads the size of the viewport inside the scroll area.
    m_scroll->setGeometry(rect());
    relayout();
}

void ActivityPresetManagementView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page gives up a drag. Signals are not blocked here, so a change reported by the
    // session still reaches refresh().
    m_session->reset();
}
