/*
 * Gives Qt the interfaces through which readers see widgets, and sends the events that tell them
 * of changes. installViewAccessibility() registers the factory, the observer and the focus and
 * press handlers; after that Qt comes to viewFactory when it needs an interface. The interfaces
 * ask their view again when called, so a changed fact needs no update here, just an event. Two
 * readings run side by side: Qt's own methods, filtered through ScreenReaderTree, and the stated
 * ones for this process's walk. The free functions at the end set texts and send the events, which
 * go out while accessibility is active.
 */
#include "Views/Readers/ViewAccessibility.h"

#include "Accessibility/AccessibilityElement.h"
#include "Accessibility/AccessibilityIdentity.h"
#include "Views/Readers/AccessibleLineEditInterface.h"
#include "Views/Readers/AccessibleSpinBoxInterface.h"
#include "Views/Readers/ReaderRequestGuard.h"
#include "Views/Readers/ScreenReaderTree.h"
#include "Views/Widgets/ToolTipFace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace {

// Qt asks with the object's own class name first and then with those of its base classes, until it
// gets an interface. A nullptr therefore means "not for this class name" and lets Qt go on to its
// own interfaces.
QAccessibleInterface* viewFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    // Stands before the type checks below, so that a view which is also a line edit or a scroll
    // area gets the view interface. AccessibleView is no QObject, hence the dynamic_cast.
    if (auto* view = dynamic_cast<AccessibleView*>(object)) {
        return new AccessibleViewInterface(widget, view);
    }
    // Asked first for the object's own class: Qt's interfaces for these never come to be.
    if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(object)) {
        return new AccessibleSpinBoxInterface(spinBox);
    }
    if (auto* lineEdit = qobject_cast<QLineEdit*>(object)) {
        return new AccessibleLineEditInterface(lineEdit);
    }
    if (auto* area = qobject_cast<QScrollArea*>(object)) {
        return new AccessibleScrollAreaInterface(area);
    }
    // Asked for the base class: no interface of Qt's own fits better.
    if (className == QLatin1StringView("QWidget")) {
        return new AccessibleContainerInterface(widget);
    }
    return nullptr;
}

// The child widgets Qt's own interfaces list as elements.
bool isElementWidget(const QWidget* widget) {
    return !widget->isWindow() && qobject_cast<const QFocusFrame*>(widget) == nullptr &&
           qobject_cast<const QMenu*>(widget) == nullptr &&
           widget->objectName() != QLatin1StringView("qt_rubberband") &&
           widget->objectName() != QLatin1StringView("qt_spinbox_lineedit");
}

constexpr const char* liveProperty = "morrowleafAccessiblyLive";

// A widget's news for Linux readers: a notification whose parent is the widget and whose name is the latest news. It
// is nobody's child, so that no reader finds it in the tree; readers hear it as it shows.
class AccessibleAnnouncement : public QAccessibleInterface {
public:
    explicit AccessibleAnnouncement(QWidget* source) : m_source(source) {}

    // Changes the text silently; announce() sends the events that make readers fetch it.
    void setNews(const QString& news) { m_news = news; }

    bool isValid() const override { return !m_source.isNull(); }
    // With no object of its own, the announcement is tied to its widget through parent() alone.
    // UnannouncedChanges climbs that way to find which subtree an event belongs to.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_source.isNull() ? nullptr : m_source->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_source.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    // Agrees with the widget's side, which does not list the announcement among its children
    // either.
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_news : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return m_source.isNull() ? QRect() : QRect(m_source->mapToGlobal(QPoint(0, 0)), m_source->size());
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = m_source.isNull() || !m_source->isVisible();
        return state;
    }

private:
    QPointer<QWidget> m_source;
    QString m_news;
};

// Keeps a widget's announcement as long as the widget lives; Qt's cache owns the interface.
class AnnouncementHolder : public QObject {
public:
    // Being a QObject child of the source ties the holder's life to the widget's, and lets
    // announce() find it again among the children without a map.
    explicit AnnouncementHolder(QWidget* source)
        : QObject(source), m_id(QAccessible::registerAccessibleInterface(new AccessibleAnnouncement(source))) {}
    ~AnnouncementHolder() override { QAccessible::deleteAccessibleInterface(m_id); }
    AnnouncementHolder(const AnnouncementHolder&) = delete;
    AnnouncementHolder& operator=(const AnnouncementHolder&) = delete;

    AccessibleAnnouncement* announcement() const {
        // The cast holds because the constructor registered an AccessibleAnnouncement under this
        // id, and the id is given up in the destructor alone.
        return static_cast<AccessibleAnnouncement*>(QAccessible::accessibleInterface(m_id));
    }

private:
    QAccessible::Id m_id;
};

// The result says whether the object is a widget, not whether the focus moved: a widget that
// refuses focus still gives true. Taking focus away from a widget that lacks it does nothing, so
// the real focus stays where it is.
bool setWidgetFocus(QObject* object, bool focused) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return false;
    }
    if (focused) {
        widget->setFocus(Qt::OtherFocusReason);
    } else if (widget->hasFocus()) {
        widget->clearFocus();
    }
    return true;
}

// A plain button clicks at once; our own views press themselves through their interface.
bool pressWidget(QObject* object) {
    if (auto* view = dynamic_cast<AccessibleView*>(object)) {
        if (!view->isAccessiblyPressable()) {
            return false;
        }
        // Handed on whatever the view's state, though a disabled view lists no press: it swallows the press itself,
        // so that a check of disabled controls sees what the view does with it.
        view->accessiblePress();
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr) {
        return false;
    }
    // The button itself swallows a press while disabled, as it does a click.
    button->click();
    return true;
}

} // namespace

AccessibleContainerInterface::AccessibleContainerInterface(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

QAccessible::Role AccessibleContainerInterface::role() const {
    return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
}

QString AccessibleContainerInterface::text(QAccessible::Text t) const {
    const QString text = QAccessibleWidget::text(t);
    // Both texts come from the base class, so the comparison is not touched by what a subclass
    // makes of them. A widget named "Close" with the description "Close" reads as the name alone.
    if (t == QAccessible::Description && text == QAccessibleWidget::text(QAccessible::Name)) {
        return {};
    }
    return text;
}

QAccessible::State AccessibleContainerInterface::state() const {
    // statedState() is virtual: a subclass changes both readings by overriding it, and the filter
    // for readers is laid over the result here.
    return ScreenReaderTree::state(widget(), statedState());
}

QAccessible::State AccessibleContainerInterface::statedState() const {
    return QAccessibleWidget::state();
}

QList<QWidget*> AccessibleContainerInterface::childWidgets() const {
    QList<QWidget*> widgets;
    // The children of a QObject include layouts, timers and the announcement holder; the cast
    // leaves these out.
    for (QObject* child : widget()->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child)) {
            widgets.append(childWidget);
        }
    }
    return widgets;
}

// Both readers lose what is no element and what is hidden from accessibility. Being out of
// ScreenReaderTree's reach removes a child for the screen reader alone, so the walk may count more
// children and the same widget may have another index there.
QList<QWidget*> AccessibleContainerInterface::shownChildWidgets(Reader reader) const {
    QList<QWidget*> widgets = childWidgets();
    widgets.removeIf([reader](const QWidget* child) {
        return !isElementWidget(child) || AccessibilityIdentity::isHidden(child) ||
               (reader == Reader::screenReader && !ScreenReaderTree::reaches(child));
    });
    return widgets;
}

AccessibleScrollAreaInterface::AccessibleScrollAreaInterface(QAbstractScrollArea* area)
    : AccessibleContainerInterface(area) {}

// Lists the viewport first, then the horizontal and the vertical bar's container. A bar whose
// parent is the area itself fails the container test and is left out. isHidden() asks whether the
// container was hidden itself, so a bar still counts while the window is not yet shown.
QList<QWidget*> AccessibleScrollAreaInterface::childWidgets() const {
    const auto* area = static_cast<const QAbstractScrollArea*>(widget());
    QList<QWidget*> widgets{area->viewport()};
    // The bars sit in containers of their own, shown with them.
    for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (QWidget* container = bar->parentWidget();
            container != nullptr && container != area && container->parentWidget() == area && !container->isHidden()) {
            widgets.append(container);
        }
    }
    return widgets;
}

int AccessibleContainerInterface::statedChildCount() const {
    return static_cast<int>(shownChildWidgets(Reader::walk).size());
}

QAccessibleInterface* AccessibleContainerInterface::statedChild(int index) const {
    // Built from the same list as statedChildCount(), so indexes from 0 to count - 1 are in range
    // as long as the children do not change between the calls.
    const QList<QWidget*> widgets = shownChildWidgets(Reader::walk);
    if (index < 0 || index >= widgets.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(widgets.at(index));
}

int AccessibleContainerInterface::childCount() const {
    return static_cast<int>(shownChildWidgets().size());
}

QAccessibleInterface* AccessibleContainerInterface::child(int index) const {
    const QList<QWidget*> widgets = shownChildWidgets();
    if (index < 0 || index >= widgets.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(widgets.at(index));
}

int AccessibleContainerInterface::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) {
        return -1;
    }
    // An element without a widget, such as an announcement, casts to null, which is not in the
    // list, and so gives -1.
    return static_cast<int>(shownChildWidgets().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* AccessibleContainerInterface::childAt(int x, int y) const {
    const QList<QWidget*> widgets = shownChildWidgets();
    // Goes from the last child to the first, since Qt stacks later siblings on top: where two
    // overlap, the upper one answers. The result is a direct child; finding something deeper is
    // left to a further call on it.
    for (auto widget = widgets.crbegin(); widget != widgets.crend(); ++widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(*widget);
        if (element != nullptr && !element->state().invisible && element->rect().contains(x, y)) {
            return element;
        }
    }
    return nullptr;
}

AccessibleViewInterface::AccessibleViewInterface(QWidget* widget, AccessibleView* view)
    : AccessibleContainerInterface(widget, view->accessibleRole()), m_view(view), m_painted(this) {}

// Asks about inertness before the role, unlike role(), which does not look at it: an inert day
// cell changes for the walk but keeps its role for readers.
QAccessible::Role AccessibleViewInterface::statedRole() const {
    return m_view->isAccessiblyInert() ? QAccessible::StaticText : m_view->accessibleRole();
}

QAccessible::Role AccessibleViewInterface::role() const {
    if (m_view->isExclusiveChoice()) {
        return QAccessible::RadioButton;
    }
    const QAccessible::Role stated = m_view->accessibleRole();
    // An alert that is a window of its own stays an alert; the same view placed inside a window
    // becomes a notification.
    return stated == QAccessible::AlertMessage && !widget()->isWindow() ? QAccessible::Notification : stated;
}

QString AccessibleViewInterface::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return widget()->accessibleName();
    case QAccessible::Value:
        return m_view->accessibleValue();
    case QAccessible::Help:
        return widget()->toolTip();
    case QAccessible::Description:
        // The value is passed as empty when it is a state as well, so that "selected" is not heard
        // twice, once as state and once in the description.
        return AccessibilityIdentity::description(
            widget()->accessibleName(), m_view->isAccessibleValueAState() ? QString() : m_view->accessibleValue(),
            widget()->toolTip(), widget()->accessibleDescription());
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleViewInterface::state() const {
    QAccessible::State state = AccessibleContainerInterface::state();
    if (m_view->isAccessiblyInert()) {
        // Set again on the filtered state, so that an inert control reads as disabled whatever
        // ScreenReaderTree::state() made of the bits.
        state.disabled = true;
    }
    return state;
}

QAccessible::State AccessibleViewInterface::statedState() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The view speaks first and the rules below come after it. An inert view cannot make itself
    // focusable again, and checked is copied from selected once the view has set it; copied
    // earlier, it would miss the choice.
    m_view->updateAccessibleState(state);
    if (m_view->isAccessiblyInert()) {
        state.disabled = true;
        state.focusable = false;
    }
    if (m_view->isExclusiveChoice()) {
        state.checkable = true;
        state.checked = state.selected;
    }
    return state;
}

QRect AccessibleViewInterface::rect() const {
    // With margins of 8 on all sides, a widget of 100 by 40 is reported as 84 by 24, moved in by 8
    // from the left and the top.
    return QAccessibleWidget::rect().marginsRemoved(m_view->accessibleFrameMargins());
}

int AccessibleViewInterface::widgetChildCount(Reader reader) const {
    if (m_view->ignoresAccessibleChildren()) {
        return 0;
    }
    // The calls name the base class on purpose: the overrides in this class add the painted parts
    // and call this method, which would recurse.
    return reader == Reader::walk ? AccessibleContainerInterface::statedChildCount()
                                  : AccessibleContainerInterface::childCount();
}

// Asks the view for its parts anew, so that counts, children and hits follow what it paints now. A
// view that ignores its children hands over an empty list.
void AccessibleViewInterface::refreshPaintedParts() const {
    std::vector<AccessibilityPaintedContent> parts;
    if (!m_view->ignoresAccessibleChildren()) {
        parts = m_view->accessiblePaintedParts();
        for (auto& part : parts) {
            // Moves the origin and keeps the size: a part at (10, 5) in a widget whose corner is
            // at (200, 100) on the screen comes to (210, 105).
            part.frame = QRectF(widget()->mapToGlobal(part.frame.topLeft()), part.frame.size());
        }
    }
    m_painted.update(std::move(parts));
}

int AccessibleViewInterface::childCount() const {
    refreshPaintedParts();
    return widgetChildCount() + m_painted.count();
}

int AccessibleViewInterface::statedChildCount() const {
    refreshPaintedParts();
    return widgetChildCount(Reader::walk) + m_painted.count();
}

// Widgets take the first indexes and painted parts the rest. With 3 child widgets, index 2 is the
// last widget and index 4 is painted part 1. A negative index goes to the widget branch, which
// answers nullptr.
QAccessibleInterface* AccessibleViewInterface::childFor(Reader reader, int index) const {
    const int widgets = widgetChildCount(reader);
    if (index < widgets) {
        return reader == Reader::walk ? AccessibleContainerInterface::statedChild(index)
                                      : AccessibleContainerInterface::child(index);
    }
    refreshPaintedParts();
    return m_painted.child(index - widgets);
}

QAccessibleInterface* AccessibleViewInterface::child(int index) const {
    return childFor(Reader::screenReader, index);
}

QAccessibleInterface* AccessibleViewInterface::statedChild(int index) const {
    return childFor(Reader::walk, index);
}

// The inverse of child() for screen readers: painted part 1 behind 3 widgets gives 4. The parts
// are searched as the last refresh left them, without asking the view again.
int AccessibleViewInterface::indexOfChild(const QAccessibleInterface* child) const {
    const int painted = m_painted.indexOf(child);
    if (painted >= 0) {
        return widgetChildCount() + painted;
    }
    return m_view->ignoresAccessibleChildren() ? -1 : AccessibleContainerInterface::indexOfChild(child);
}

QAccessibleInterface* AccessibleViewInterface::childAt(int x, int y) const {
    if (m_view->ignoresAccessibleChildren()) {
        return nullptr;
    }
    refreshPaintedParts();
    // A painted part wins over a child widget at the same point, although it comes after the
    // widgets in index order.
    if (QAccessibleInterface* part = m_painted.childAt(QPointF(x, y))) {
        return part;
    }
    return AccessibleContainerInterface::childAt(x, y);
}

QStringList AccessibleViewInterface::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (m_view->isAccessiblyPressable() && widget()->isEnabled()) {
        // Put first, so that a reader which takes the first action as the default one presses the
        // view.
        names.prepend(pressAction());
    }
    return names;
}

void AccessibleViewInterface::doAction(const QString& actionName) {
    // Handed on whatever the view's state: a disabled view swallows the press itself, so that a check of disabled
    // controls sees what the view does with it.
    if (actionName == pressAction() && m_view->isAccessiblyPressable()) {
        m_view->accessiblePress();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

namespace {

// Qt's platform bridge reaches readers only once the session bus has told it where their bus is, an answer that a busy
// machine may give after the window took the focus: that focus went to no reader, and none would ever hear where the
// focus is. Once readers listen, the focus given before is told to them, and their questions meet the guard before the
// bridge. The bridge makes what tells them only after it has told its observers, and a focus given meanwhile is told
// by itself.
class ReadersListen final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (!active) {
            return;
        }
        // Zero timers wait for the event loop, and so for the end of Qt's round of observers. The
        // guard is queued before the focus event, so it stands before readers are told of the
        // focus and begin to ask.
        QTimer::singleShot(0, qApp, ReaderRequestGuard::stand);
        const QPointer<QWidget> focus = QApplication::focusWidget();
        if (focus.isNull()) {
            return;
        }
        // The widget is the timer's context: if it is destroyed first, the call is dropped. If the
        // focus has moved on by then, nothing is sent, because that move made an event of its own.
        QTimer::singleShot(0, focus, [focus] {
            if (focus == QApplication::focusWidget()) {
                QAccessibleEvent event(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        });
    }
};

} // namespace

void installViewAccessibility() {
    // The initializer of a static runs once, so later calls do nothing and no factory is installed
    // twice. The observer is static too, because Qt keeps the pointer to it.
    static const bool installed = [] {
        static ReadersListen readersListen;
        QAccessible::installActivationObserver(&readersListen);
        QAccessible::installFactory(viewFactory);
        ScreenReaderTree::tellReadersOfChanges();
        AccessibilityElement::setFocusHandler(setWidgetFocus);
        AccessibilityElement::setPressHandler(pressWidget);
        return true;
    }();
    (void)installed;
}

void setAccessibleNameIfChanged(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        // Read before the setter overwrites it. Going from no name to "March" is the widget being
        // set up and is not announced; "March" to "April" is news on a live widget.
        const bool isNews = !widget->accessibleName().isEmpty();
        widget->setAccessibleName(name);
        if (isNews && isAccessiblyLive(widget)) {
            announce(widget, name);
        }
    }
}

void setAccessibleDescriptionIfChanged(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

namespace {

// Readers read a description again on its change: only a real one is announced.
void announceDescriptionChange(QWidget* widget, const QString& before) {
    if (QAccessible::isActive() && readerDescription(widget) != before) {
        QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

QString readerDescription(QWidget* widget) {
    // Leaves early so that no interface is created for a widget while nobody listens.
    if (!QAccessible::isActive()) {
        return {};
    }
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element != nullptr ? element->text(QAccessible::Description) : QString();
}

void setToolTipIfChanged(QWidget* widget, const QString& toolTip) {
    // Runs on each call, even when the text turns out to be the same.
    ToolTipFace::follow();
    if (widget->toolTip() != toolTip) {
        // Has to be taken before setToolTip(), since the description is put together from the
        // current tooltip; read afterwards, old and new would be equal and the change would go
        // untold.
        const QString before = readerDescription(widget);
        widget->setToolTip(toolTip);
        // Qt says nothing of a new tooltip, which is part of the element's description.
        announceDescriptionChange(widget, before);
    }
}

void announceAccessibleStateChange(QWidget* widget, QAccessible::State changed) {
    if (QAccessible::isActive()) {
        // The bits in `changed` name which states changed, not what they are now; the new values
        // are read from the element's state().
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void announceSelectionChange(QWidget* widget) {
    // The same bits serve the choice that became chosen and the one that stopped being it, so
    // switching takes one call for each of the two widgets.
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    announceAccessibleStateChange(widget, changed);
}

void announceNoticeAgain(QWidget* notice) {
    if (QAccessible::isActive() && notice->isVisible()) {
        // Sends a show event for a notice that is already showing, which makes it heard again
        // without hiding it or making it flicker.
        QAccessibleEvent event(notice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}

void setAccessiblyLive(QWidget* widget, bool live) {
    // An invalid QVariant removes the dynamic property, so a widget that is no longer live is like
    // one that was never marked; isAccessiblyLive() reads both as false.
    widget->setProperty(liveProperty, live ? QVariant(true) : QVariant());
}

bool isAccessiblyLive(const QWidget* widget) {
    return widget->property(liveProperty).toBool();
}

void announce(QWidget* source, const QString& news) {
    // News from a hidden source or without text is dropped, not kept for later.
    if (!QAccessible::isActive() || !source->isVisible() || news.isEmpty()) {
        return;
    }
    AnnouncementHolder* holder = nullptr;
    for (QObject* child : source->children()) {
        // Keeps the first holder found. A widget therefore has one announcement, made at its first
        // news and reused with new text after that.
        holder = holder != nullptr ? holder : dynamic_cast<AnnouncementHolder*>(child);
    }
    if (holder == nullptr) {
        holder = new AnnouncementHolder(source);
    }
    AccessibleAnnouncement* announcement = holder->announcement();
    // Set before both events, since a handler may ask for the name while the event is being
    // delivered.
    announcement->setNews(news);
    // Readers keep names by the element's path, which Qt hands on to new elements: the new name is announced first.
    QAccessibleEvent renamed(announcement, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// The caller must take `descriptionBefore` from readerDescription() before it changes the value.
// If a slider's description goes from "40" to "50", that change is told first, and a live view
// then announces "50" as well; a value that is a state leaves the description as it was, and no
// description event is sent.
void announceValueChange(QWidget* widget, const QString& value, const QString& descriptionBefore) {
    if (!QAccessible::isActive()) {
        return;
    }
    announceDescriptionChange(widget, descriptionBefore);
    if (isAccessiblyLive(widget)) {
        announce(widget, value);
    }
}
