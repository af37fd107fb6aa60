#include "Accessibility/FakeAccessibleTree.h"

#include "Accessibility/AccessibilityIdentity.h"

#include <QGuiApplication>

namespace {

QAccessibleInterface* fakeFactory(const QString& className, QObject* object) {
    if (className == QLatin1StringView("FakeNode")) {
        return new FakeNodeInterface(static_cast<FakeNode*>(object));
    }
    return nullptr;
}

} // namespace

FakeNode::FakeNode(QObject* parent, QAccessible::Role nodeRole, QString nodeName)
    : QObject(parent), role(nodeRole), name(std::move(nodeName)) {}

FakeWindow::FakeWindow() : m_root(std::make_unique<FakeNode>(nullptr, QAccessible::Window, QStringLiteral("Fake"))) {
    m_root->setProperty("fakeWindow", QVariant::fromValue(static_cast<QObject*>(this)));
    resize(200, 100);
}

QAccessibleInterface* FakeWindow::accessibleRoot() const {
    return QAccessible::queryAccessibleInterface(m_root.get());
}

FakeNodeInterface::FakeNodeInterface(FakeNode* node) : QAccessibleObject(node) {}

QWindow* FakeNodeInterface::window() const {
    const QObject* top = object();
    while (top->parent() != nullptr) {
        top = top->parent();
    }
    return qobject_cast<QWindow*>(top->property("fakeWindow").value<QObject*>());
}

QAccessibleInterface* FakeNodeInterface::parent() const {
    if (object()->parent() != nullptr) {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    return QAccessible::queryAccessibleInterface(QGuiApplication::instance());
}

std::vector<FakeNode*> FakeNodeInterface::nodeChildren() const {
    std::vector<FakeNode*> children;
    for (QObject* child : object()->children()) {
        auto* node = qobject_cast<FakeNode*>(child);
        if (node != nullptr && !AccessibilityIdentity::isHidden(node)) {
            children.push_back(node);
        }
    }
    return children;
}

QAccessibleInterface* FakeNodeInterface::child(int index) const {
    const auto nodes = nodeChildren();
    if (index < static_cast<int>(nodes.size())) {
        return QAccessible::queryAccessibleInterface(nodes[static_cast<std::size_t>(index)]);
    }
    m_painted.update(node()->paintedParts);
    return m_painted.child(index - static_cast<int>(nodes.size()));
}

int FakeNodeInterface::childCount() const {
    m_painted.update(node()->paintedParts);
    return static_cast<int>(nodeChildren().size()) + m_painted.count();
}

int FakeNodeInterface::indexOfChild(const QAccessibleInterface* child) const {
    const auto nodes = nodeChildren();
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        if (QAccessible::queryAccessibleInterface(nodes[index]) == child) {
            return static_cast<int>(index);
        }
    }
    const int painted = m_painted.indexOf(child);
    return painted < 0 ? -1 : static_cast<int>(nodes.size()) + painted;
}

QString FakeNodeInterface::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return node()->name;
    case QAccessible::Value:
        return node()->value;
    case QAccessible::Help:
        return node()->help;
    case QAccessible::Description:
        return AccessibilityIdentity::description(node()->name, node()->value, node()->help, node()->readerDescription);
    case QAccessible::UserText:
        return node()->identifierText;
    default:
        return {};
    }
}

QAccessible::State FakeNodeInterface::state() const {
    QAccessible::State state;
    state.invisible = !node()->visible;
    state.disabled = !node()->enabled;
    state.focusable = node()->focusable;
    state.focused = node()->focused;
    const QAccessible::Role shown = role();
    state.checkable = shown == QAccessible::CheckBox || shown == QAccessible::RadioButton;
    state.checked = node()->checked;
    return state;
}

void* FakeNodeInterface::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

// As Qt's own interfaces: a disabled button offers no action.
QStringList FakeNodeInterface::actionNames() const {
    if (node()->role == QAccessible::Button && node()->enabled) {
        return {pressAction(), setFocusAction()};
    }
    return {};
}

// Counts every press it is handed, disabled or not: a press that reaches it was not swallowed.
void FakeNodeInterface::doAction(const QString& name) {
    if (name == pressAction()) {
        ++node()->presses;
    } else if (name == setFocusAction()) {
        node()->focused = true;
    }
}

void installFakeAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(fakeFactory);
        return true;
    }();
    (void)installed;
}
