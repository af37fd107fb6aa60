/*
 * Presents Qt's accessibility tree in the acceptance contract's roles, attributes, actions and
 * result codes. An element is either the application, which has no Qt interface here, or an id
 * that interface() looks up again on each call, so an element that is gone gives an error or an
 * empty answer instead of a dangling pointer. Reads go through attribute(), on which role() and
 * labels() build, while children() and frame() walk and measure the tree. Presses and focus
 * changes go to the process-wide handlers first, if set, so install those before acting on
 * elements. Nothing here locks.
 */
#include "Accessibility/AccessibilityElement.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Accessibility/AccessibilityPaintedElement.h"
#include "Accessibility/AccessibilityStatedReach.h"
#include "Accessibility/AccessibilityStatedRole.h"
#include "Accessibility/AccessibilityStatedText.h"
#include "Accessibility/AccessibilityWindowRegistry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// A function-local static is built on first use, so it does not depend on the order in which files
// are initialised. The reference lets setFocusHandler replace it. It is empty until then, and
// calling an empty std::function throws, so callers test it first.
AccessibilityElement::FocusHandler& focusHandler() {
    static AccessibilityElement::FocusHandler handler;
    return handler;
}

AccessibilityElement::PressHandler& pressHandler() {
    static AccessibilityElement::PressHandler handler;
    return handler;
}

// Folds many Qt roles into the contract's few: spin boxes and dials count as sliders, page tabs as
// radio buttons, and containers as groups. Any role not listed is unknown. Whether the element is
// a window is decided by attribute() before this result is used.
QLatin1StringView roleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Application:
        return AccessibilityRole::application;
    case QAccessible::Window:
        return AccessibilityRole::window;
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return AccessibilityRole::button;
    case QAccessible::CheckBox:
        return AccessibilityRole::checkBox;
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
        return AccessibilityRole::radioButton;
    case QAccessible::StaticText:
    case QAccessible::AlertMessage:
    case QAccessible::Heading:
    case QAccessible::Paragraph:
        return AccessibilityRole::staticText;
    case QAccessible::EditableText:
        return AccessibilityRole::textField;
    case QAccessible::Graphic:
        return AccessibilityRole::image;
    case QAccessible::ComboBox:
        return AccessibilityRole::popUpButton;
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
        return AccessibilityRole::slider;
    case QAccessible::ScrollBar:
        return AccessibilityRole::scrollBar;
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
        return AccessibilityRole::list;
    case QAccessible::Row:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return AccessibilityRole::row;
    case QAccessible::Cell:
        return AccessibilityRole::cell;
    case QAccessible::MenuBar:
        return AccessibilityRole::menuBar;
    case QAccessible::PopupMenu:
        return AccessibilityRole::menu;
    case QAccessible::MenuItem:
        return AccessibilityRole::menuItem;
    case QAccessible::Link:
        return AccessibilityRole::link;
    case QAccessible::ProgressBar:
        return AccessibilityRole::progressIndicator;
    case QAccessible::Client:
    case QAccessible::Dialog:
    case QAccessible::Notification:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::Form:
    case QAccessible::Section:
    case QAccessible::ToolBar:
    case QAccessible::StatusBar:
    case QAccessible::PageTabList:
    case QAccessible::Canvas:
    case QAccessible::Separator:
    case QAccessible::Splitter:
        return AccessibilityRole::group;
    default:
        return AccessibilityRole::unknown;
    }
}

// A dialog or alert inside a window (a modal layer's panel) is a group of that window to this walk.
bool isWindowRole(QAccessible::Role role) {
    return role == QAccessible::Window;
}

// A window, or whatever stands right below the application (a top-level widget says it is a plain group).
bool isWindow(QAccessibleInterface* element) {
    if (isWindowRole(element->role())) {
        return true;
    }
    // Only a direct child of the application counts, so an element without a parent is no window
    // unless its role says so.
    QAccessibleInterface* parent = element->parent();
    return parent != nullptr && parent->role() == QAccessible::Application;
}

// Roles whose enabled state is worth reporting: what a person operates.
bool isControlRole(QAccessible::Role role) {
    // Wider than isButtonRole, since it also takes in text fields, sliders, scroll bars and menu
    // items. For a role not listed here, asking for the enabled attribute gives
    // attributeUnsupported, not a yes.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ScrollBar:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ColorChooser:
    case QAccessible::HotkeyField:
        return true;
    default:
        return false;
    }
}

// The role the element states; its interface may answer Linux readers with another (AccessibilityStatedRole).
QAccessible::Role statedRole(QAccessibleInterface* element) {
    // A cast across to a second base class: it succeeds only when the element's own class also
    // derives from AccessibilityStatedRole. Other interfaces, Qt's own among them, give null and
    // answer with role(). The element itself must not be null.
    if (const auto* stated = dynamic_cast<const AccessibilityStatedRole*>(element)) {
        return stated->statedRole();
    }
    return element->role();
}

// Roles that are pressed: the acceptance contract keeps a disabled one's press, which the control swallows, where
// Qt's interfaces (and so a screen reader) offer none.
bool isButtonRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// A disabled check box or page tab counts, a disabled slider or text field does not. actionNames
// and performAction both use this test, so what is listed and what is accepted stay in step.
bool isDisabledButton(QAccessibleInterface* element) {
    return isButtonRole(statedRole(element)) && AccessibilityStated::state(element).disabled;
}

// Narrower than the roles reported as radio buttons: a page tab is not included, so its value is
// its text and not 1 or 0.
bool isCheckableRole(QAccessible::Role role) {
    return role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

// Qt's action names and the acceptance contract's; a toggle is a press.
QLatin1StringView platformActionName(const QString& qtName) {
    // An empty result means the contract has no name for the action. Qt's set-focus action is one
    // of these, so it is never listed; focus is set through the focused attribute instead.
    if (qtName == QAccessibleActionInterface::pressAction() || qtName == QAccessibleActionInterface::toggleAction()) {
        return AccessibilityAction::press;
    }
    if (qtName == QAccessibleActionInterface::showMenuAction()) {
        return AccessibilityAction::showMenu;
    }
    if (qtName == QAccessibleActionInterface::increaseAction()) {
        return AccessibilityAction::increment;
    }
    if (qtName == QAccessibleActionInterface::decreaseAction()) {
        return AccessibilityAction::decrement;
    }
    return {};
}

// Hidden elements are no children at all (AccessibilityIdentity::setHidden); invisible ones are skipped here.
bool isEntered(QAccessibleInterface* element) {
    // The order matters: null first, then validity, and only then the state, because an invalid
    // interface must not be asked for anything else.
    return element != nullptr && element->isValid() && !AccessibilityStated::state(element).invisible;
}

AccessibilityRead valueRead(AccessibilityValue value) {
    return {AccessibilityResult::success, std::move(value)};
}

// Two kinds of missing answer are kept apart: noValue, the default, means the attribute applies
// but holds nothing, and attributeUnsupported means it does not apply to this element.
AccessibilityRead nothing(AccessibilityResultCode code = AccessibilityResult::noValue) {
    return {code, std::nullopt};
}

// An empty text counts as no value. attribute() bypasses this for a text field's value, where
// empty is a real answer.
AccessibilityRead stringRead(const QString& text) {
    return text.isEmpty() ? nothing() : valueRead(text);
}

// Reads a Qt property by name. An element without a QObject and an object without that property
// both give nullopt, whereas a property that is set but empty gives an empty string.
std::optional<QString> objectProperty(QAccessibleInterface* element, const char* name) {
    const QObject* object = element->object();
    if (object == nullptr) {
        return std::nullopt;
    }
    const QVariant value = object->property(name);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

AccessibilityElement AccessibilityElement::application() {
    // The flag alone marks the application; the id is not used for it.
    return AccessibilityElement(true, 0);
}

std::optional<AccessibilityElement> AccessibilityElement::from(QAccessibleInterface* interface) {
    if (interface == nullptr || !interface->isValid()) {
        return std::nullopt;
    }
    // The application's interface is turned into the flagged form, so identity() gives the same
    // number whichever way the application was reached.
    if (interface->role() == QAccessible::Application) {
        return application();
    }
    // uniqueId also registers the interface with Qt if it was not yet known, which is what lets
    // interface() find it again by id later.
    return AccessibilityElement(false, QAccessible::uniqueId(interface));
}

std::optional<AccessibilityElement> AccessibilityElement::from(QObject* object) {
    if (object == nullptr) {
        return std::nullopt;
    }
    return from(QAccessible::queryAccessibleInterface(object));
}

std::optional<AccessibilityElement> AccessibilityElement::fromWindow(QWindow* window) {
    if (window == nullptr) {
        return std::nullopt;
    }
    // The root may be null; from() turns that into an empty result.
    return from(window->accessibleRoot());
}

// Null for the application and for an element that has since gone, so callers that must tell the
// two apart test m_isApplication first. Use the pointer within the call and do not store it: the
// widget behind it may be deleted.
QAccessibleInterface* AccessibilityElement::interface() const {
    if (m_isApplication) {
        return nullptr;
    }
    QAccessibleInterface* interface = QAccessible::accessibleInterface(m_id);
    return interface != nullptr && interface->isValid() ? interface : nullptr;
}

// Qt's ids are 32-bit unsigned numbers, so the largest 64-bit value cannot coincide with one of
// them.
std::uint64_t AccessibilityElement::identity() const {
    return m_isApplication ? std::numeric_limits<std::uint64_t>::max() : m_id;
}

// The list is the same for each element other than the application and is not checked against the
// element, even for one that is gone. A listed name can still be answered with
// attributeUnsupported, such as the title of a button, so readers must handle that code.
QStringList AccessibilityElement::attributeNames() const {
    namespace A = AccessibilityAttribute;
    if (m_isApplication) {
        return {A::role, A::title, A::children, A::windows};
    }
    return {A::role,
            A::identifier,
            A::title,
            A::description,
            A::value,
            A::help,
            A::placeholderValue,
            A::enabled,
            A::focused,
            A::selected,
            A::position,
            A::size,
            A::selectedTextRange,
            A::parent,
            A::window,
            A::topLevelUIElement,
            A::children};
}

// Compares the name with one attribute after another and returns at the first match; a name that
// matches none is attributeUnsupported. An element that has gone gives invalidUIElement for any
// name.
AccessibilityRead AccessibilityElement::attribute(const QString& name) const {
    namespace A = AccessibilityAttribute;
    if (m_isApplication) {
        if (name == A::role) {
            return valueRead(QString(AccessibilityRole::application));
        }
        if (name == A::title) {
            return stringRead(QGuiApplication::applicationDisplayName());
        }
        // The application's children are its visible windows, so both names give the same list.
        if (name == A::children || name == A::windows) {
            return valueRead(children());
        }
        return nothing(AccessibilityResult::attributeUnsupported);
    }

    QAccessibleInterface* element = interface();
    if (element == nullptr) {
        return nothing(AccessibilityResult::invalidUIElement);
    }
    // The stated role and state are used from here on, so an element that tells screen readers
    // something different still answers this walk with what it states.
    const QAccessible::Role role = statedRole(element);
    const QAccessible::State state = AccessibilityStated::state(element);
    const bool isTextField = role == QAccessible::EditableText;
    const bool window = isWindow(element);

    if (name == A::role) {
        // Being a window wins over the role, because a top-level widget may report itself as a
        // plain group.
        return valueRead(QString(window ? AccessibilityRole::window : roleName(role)));
    }
    if (name == A::identifier) {
        return stringRead(AccessibilityIdentity::identifier(element));
    }
    // An element's name appears under one attribute only. A window named "Notes" gives it as its
    // title and has no description; a button named "Save" gives it as its description, and its
    // title is unsupported.
    if (name == A::title) {
        return window ? stringRead(element->text(QAccessible::Name))
                      : nothing(AccessibilityResult::attributeUnsupported);
    }
    if (name == A::description) {
        return window ? nothing() : stringRead(element->text(QAccessible::Name));
    }
    if (name == A::value) {
        // Returned even when empty, so an empty field reads as a successful empty text and can be
        // told apart from an element that has no value.
        if (isTextField) {
            return valueRead(element->text(QAccessible::Value));
        }
        if (isCheckableRole(role)) {
            return valueRead(state.checked ? 1.0 : 0.0);
        }
        return stringRead(element->text(QAccessible::Value));
    }
    if (name == A::help) {
        // The help alone, never the Description a screen reader hears, which also carries a value and what the
        // element tells a reader besides. Qt's own widgets answer the Help text with their What's This text: their
        // help is their tooltip.
        const QString help = element->text(QAccessible::Help);
        return stringRead(!help.isEmpty() ? help : objectProperty(element, "toolTip").value_or(QString()));
    }
    if (name == A::placeholderValue) {
        if (!isTextField) {
            return nothing(AccessibilityResult::attributeUnsupported);
        }
        return stringRead(objectProperty(element, "placeholderText").value_or(QString()));
    }
    if (name == A::enabled) {
        return isControlRole(role) ? valueRead(state.disabled ? 0.0 : 1.0)
                                   : nothing(AccessibilityResult::attributeUnsupported);
    }
    if (name == A::focused) {
        return valueRead(state.focused ? 1.0 : 0.0);
    }
    if (name == A::selected) {
        return valueRead(state.selected ? 1.0 : 0.0);
    }
    // Both come from the same frame(), so they are present or absent together.
    if (name == A::position || name == A::size) {
        const std::optional<QRectF> rectangle = frame();
        if (!rectangle) {
            return nothing();
        }
        return name == A::position ? valueRead(rectangle->topLeft()) : valueRead(rectangle->size());
    }
    if (name == A::selectedTextRange) {
        QAccessibleTextInterface* text = element->textInterface();
        if (text == nullptr) {
            return nothing(AccessibilityResult::attributeUnsupported);
        }
        // An element that states its own range is asked before Qt's selection, but only after the
        // test above has shown that it has a text interface.
        if (const auto* stated = dynamic_cast<const AccessibilityStatedText*>(element)) {
            const auto [location, length] = stated->statedSelectedTextRange();
            return valueRead(AccessibilityRange{location, length});
        }
        // Only the first selection is reported. Its ends may come in either order, so start 7 and
        // end 3 become location 3 and length 4.
        if (text->selectionCount() > 0) {
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            return valueRead(AccessibilityRange{std::min(start, end), std::abs(end - start)});
        }
        // Without a selection the range is the cursor's position with length 0.
        return valueRead(AccessibilityRange{text->cursorPosition(), 0});
    }
    if (name == A::parent || name == A::window || name == A::topLevelUIElement) {
        std::optional<AccessibilityElement> parent = from(element->parent());
        if (name == A::parent) {
            return parent ? valueRead(*parent) : nothing();
        }
        // The window is the ancestor right below the application.
        AccessibilityElement top = *this;
        // Climbs until the next parent is the application or there is none. For a button in a
        // group in a window, top goes from the button to the group to the window; for the window
        // itself the loop does not run and the window is its own answer.
        while (parent && !parent->isApplication()) {
            top = *parent;
            QAccessibleInterface* parentInterface = parent->interface();
            parent = parentInterface != nullptr ? from(parentInterface->parent()) : std::nullopt;
        }
        return valueRead(top);
    }
    if (name == A::children) {
        return valueRead(children());
    }
    return nothing(AccessibilityResult::attributeUnsupported);
}

// Success only means the question could be answered; settable holds the answer. A name other than
// focused or value gives success with settable false, as does any name asked of the application.
AccessibilityResultCode AccessibilityElement::isAttributeSettable(const QString& name, bool& settable) const {
    settable = false;
    if (m_isApplication) {
        return AccessibilityResult::success;
    }
    QAccessibleInterface* element = interface();
    if (element == nullptr) {
        return AccessibilityResult::invalidUIElement;
    }
    if (name == AccessibilityAttribute::focused) {
        settable = AccessibilityStated::state(element).focusable;
    } else if (name == AccessibilityAttribute::value) {
        settable = element->role() == QAccessible::EditableText && !AccessibilityStated::state(element).readOnly;
    }
    return AccessibilityResult::success;
}

// Problems are reported in a fixed order: the application, an element that is gone, an attribute
// that cannot be set, and last a value of the wrong type.
AccessibilityResultCode AccessibilityElement::setAttribute(const QString& name, const AccessibilityValue& value) const {
    QAccessibleInterface* element = interface();
    // Tested before the null check, because interface() is null for the application too and the
    // code returned would otherwise be invalidUIElement.
    if (m_isApplication) {
        return AccessibilityResult::attributeUnsupported;
    }
    if (element == nullptr) {
        return AccessibilityResult::invalidUIElement;
    }
    bool settable = false;
    // The result code can be ignored: the element was found just above, and on any failure
    // settable stays false.
    isAttributeSettable(name, settable);
    if (!settable) {
        return AccessibilityResult::attributeUnsupported;
    }
    if (name == AccessibilityAttribute::focused) {
        // Truth values travel as numbers, and any number other than 0 asks for focus. A text is
        // refused as illegalArgument.
        const double* number = std::get_if<double>(&value);
        if (number == nullptr) {
            return AccessibilityResult::illegalArgument;
        }
        const bool focused = *number != 0;
        // A handler that is set has the last word: when it returns false the answer is
        // cannotComplete, and Qt's action is not tried.
        if (focusHandler()) {
            return focusHandler()(element->object(), focused) ? AccessibilityResult::success
                                                              : AccessibilityResult::cannotComplete;
        }
        QAccessibleActionInterface* actions = element->actionInterface();
        // Without a handler, focus can only be given. Qt has an action for setting focus but none
        // for taking it away, so a request to drop it fails.
        if (!focused || actions == nullptr ||
            !actions->actionNames().contains(QAccessibleActionInterface::setFocusAction())) {
            return AccessibilityResult::cannotComplete;
        }
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        return AccessibilityResult::success;
    }
    // Only the value attribute can reach this point, since focused has returned and other names
    // are not settable.
    const QString* text = std::get_if<QString>(&value);
    if (text == nullptr) {
        return AccessibilityResult::illegalArgument;
    }
    // setText returns nothing, so success means the text was handed over, not that the field kept
    // it. Read the value back to be sure.
    element->setText(QAccessible::Value, *text);
    return AccessibilityResult::success;
}

// Translates Qt's actions, then adds the ones Qt does not offer. Empty for the application, which
// has no interface here, and for an element that is gone.
QStringList AccessibilityElement::actionNames() const {
    QAccessibleInterface* element = interface();
    QStringList names;
    if (element == nullptr) {
        return names;
    }
    if (QAccessibleActionInterface* actions = element->actionInterface()) {
        for (const QString& qtName : actions->actionNames()) {
            const QLatin1StringView name = platformActionName(qtName);
            // Several Qt actions can map to one contract name: an element that offers both press
            // and toggle lists press once.
            if (!name.isEmpty() && !names.contains(name)) {
                names.append(name);
            }
        }
    }
    if (isDisabledButton(element) && !names.contains(AccessibilityAction::press)) {
        names.prepend(AccessibilityAction::press);
    }
    // Confirm is not a Qt action. performAction carries it out by sending key events, which need a
    // QObject to receive them, so it is offered only when there is one.
    if (element->role() == QAccessible::EditableText && element->object() != nullptr) {
        names.append(AccessibilityAction::confirm);
    }
    return names;
}

// The order of the steps matters: confirm first, then the press handler, then the swallowed press
// of a disabled button, and last Qt's own actions. A name that none of them takes is
// actionUnsupported.
AccessibilityResultCode AccessibilityElement::performAction(const QString& name) const {
    if (m_isApplication) {
        return AccessibilityResult::actionUnsupported;
    }
    QAccessibleInterface* element = interface();
    if (element == nullptr) {
        return AccessibilityResult::invalidUIElement;
    }
    if (name == AccessibilityAction::confirm && element->role() == QAccessible::EditableText &&
        element->object() != nullptr) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // sendEvent delivers at once and does not take ownership, so events on the stack are fine.
        // They go straight to the field's object, so this route does not depend on the window
        // system's key focus.
        QCoreApplication::sendEvent(element->object(), &press);
        QCoreApplication::sendEvent(element->object(), &release);
        return AccessibilityResult::success;
    }
    // The handler gets the press before anything else does, for disabled buttons too. When it
    // returns false, the press goes on to the steps below as if no handler were set.
    if (name == AccessibilityAction::press && element->object() != nullptr && pressHandler() &&
        pressHandler()(element->object())) {
        return AccessibilityResult::success;
    }
    // Swallowed: a disabled button does nothing with its press.
    if (name == AccessibilityAction::press && isDisabledButton(element)) {
        return AccessibilityResult::success;
    }
    if (QAccessibleActionInterface* actions = element->actionInterface()) {
        for (const QString& qtName : actions->actionNames()) {
            // Only the first match is carried out. An element with both press and toggle would
            // otherwise be switched twice by one press.
            if (platformActionName(qtName) == name) {
                actions->doAction(qtName);
                return AccessibilityResult::success;
            }
        }
    }
    return AccessibilityResult::actionUnsupported;
}

// Empty when the element is gone, because attribute() then holds an error and no text.
QString AccessibilityElement::role() const {
    const AccessibilityRead read = attribute(AccessibilityAttribute::role);
    const QString* text = read.as<QString>();
    return text != nullptr ? *text : QString();
}

QString AccessibilityElement::identifier() const {
    return m_isApplication ? QString() : AccessibilityIdentity::identifier(interface());
}

// For the application, the visible windows in the registry's order; for any other element, its
// direct children, with null, invalid and invisible ones left out. The list can therefore be
// shorter than the child count, and a position in it is not Qt's child index.
std::vector<AccessibilityElement> AccessibilityElement::children() const {
    std::vector<AccessibilityElement> children;
    if (m_isApplication) {
        for (QWindow* window : AccessibilityWindowRegistry::instance().windows()) {
            if (!window->isVisible()) {
                continue;
            }
            QAccessibleInterface* root = window->accessibleRoot();
            if (isEntered(root)) {
                children.push_back(AccessibilityElement(false, QAccessible::uniqueId(root)));
            }
        }
        return children;
    }
    QAccessibleInterface* element = interface();
    if (element == nullptr) {
        return children;
    }
    // Count and child both come from AccessibilityStated, so that the indexes match. Mixing in
    // Qt's childCount could skip children or ask for ones that do not exist.
    const int count = AccessibilityStated::childCount(element);
    for (int index = 0; index < count; ++index) {
        QAccessibleInterface* child = AccessibilityStated::child(element, index);
        if (isEntered(child)) {
            children.push_back(AccessibilityElement(false, QAccessible::uniqueId(child)));
        }
    }
    return children;
}

// An element that can state a fractional frame is asked first, because Qt's rect() holds whole
// numbers and would lose half a point from a width of 10.5.
std::optional<QRectF> AccessibilityElement::frame() const {
    QAccessibleInterface* element = interface();
    if (element == nullptr) {
        return std::nullopt;
    }
    if (const auto* fractional = dynamic_cast<const AccessibilityFractionalFrame*>(element)) {
        return fractional->fractionalFrame();
    }
    const QRect rectangle = element->rect();
    // A rectangle of zero width or height is not valid to Qt, so such an element has no frame, and
    // its position and size read as noValue.
    if (!rectangle.isValid()) {
        return std::nullopt;
    }
    return QRectF(rectangle);
}

// Collects the texts among the label attributes, in the order of that list. Attributes that are
// unsupported, have no value or hold something other than a text are skipped, so the result may be
// empty.
QStringList AccessibilityElement::labels() const {
    QStringList labels;
    for (const QLatin1StringView name : AccessibilityAttribute::labelAttributes) {
        const AccessibilityRead read = attribute(name);
        if (const QString* text = read.as<QString>()) {
            labels.append(*text);
        }
    }
    return labels;
}

// Replaces the one handler used for all elements. Passing an empty handler brings back Qt's own
// set-focus action.
void AccessibilityElement::setFocusHandler(FocusHandler handler) {
    focusHandler() = std::move(handler);
}

// Also shared by all elements. The handler returns true when it has dealt with the press, and
// false to let performAction carry on.
void AccessibilityElement::setPressHandler(PressHandler handler) {
    pressHandler() = std::move(handler);
}
