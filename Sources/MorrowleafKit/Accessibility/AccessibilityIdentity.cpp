#include "Accessibility/AccessibilityIdentity.h"

#include <QObject>
#include <QVariant>

namespace {

constexpr const char* hiddenProperty = "morrowleafAccessibilityHidden";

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
    if (object != nullptr) {
        object->setProperty(hiddenProperty, hidden ? QVariant(true) : QVariant());
    }
}

bool AccessibilityIdentity::isHidden(const QObject* object) {
    return object != nullptr && object->property(hiddenProperty).toBool();
}
