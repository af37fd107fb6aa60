#include "Accessibility/AccessibilityIdentity.h"

#include <QAccessible>
#include <QObject>
#include <QVariant>

namespace {

constexpr const char* hiddenProperty = "morrowleafAccessibilityHidden";
constexpr QLatin1StringView separator{". "};

} // namespace

QString AccessibilityIdentity::identifier(QAccessibleInterface* element) {
    if (element == nullptr || !element->isValid()) {
        return {};
    }
    QString text = element->text(identifierTextRole);
    if (!text.isEmpty()) {
        return text;
    }
    const QObject* object = element->object();
    if (object != nullptr && object->isWidgetType() && !object->objectName().startsWith(QLatin1StringView("qt_"))) {
        return object->objectName();
    }
    return {};
}

void AccessibilityIdentity::setHidden(QObject* object, bool hidden) {
    if (object == nullptr || isHidden(object) == hidden) {
        return;
    }
    object->setProperty(hiddenProperty, hidden ? QVariant(true) : QVariant());
    if (QAccessible::isActive()) {
        QAccessibleEvent event(object, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
        if (object->parent() != nullptr) {
            QAccessibleEvent reorder(object->parent(), QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reorder);
        }
    }
}

bool AccessibilityIdentity::isHidden(const QObject* object) {
    return object != nullptr && object->property(hiddenProperty).toBool();
}

QString AccessibilityIdentity::description(const QString& name, const QString& value, const QString& help,
                                           const QString& readerDescription) {
    QString text;
    for (const QString* part : {&value, &help, &readerDescription}) {
        if (part->isEmpty() || *part == name) {
            continue;
        }
        if (!text.isEmpty()) {
            text += separator;
        }
        text += *part;
    }
    return text;
}
