#include "Views/Widgets/DrawnToolTip.h"

#include "Views/Readers/ViewAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace {

constexpr const char* drawnProperty = "morrowleafDrawnToolTip";

// The tooltip last shown in its drawn form, and the text it reads as.
struct ShownToolTip {
    QString drawn;
    QString read;
};

ShownToolTip& shownToolTip() {
    static ShownToolTip shown;
    return shown;
}

// Qt's tooltip window as readers get it: named by its text, which reads as the widget's tooltip where it was drawn
// in another form.
class ToolTipInterface : public QAccessibleWidget {
public:
    explicit ToolTipInterface(QWidget* tip) : QAccessibleWidget(tip, QAccessible::ToolTip) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) {
            return QAccessibleWidget::text(t);
        }
        const QString shown = static_cast<const QLabel*>(widget())->text();
        return shown == shownToolTip().drawn ? shownToolTip().read : shown;
    }
};

QAccessibleInterface* toolTipFactory(const QString& className, QObject* object) {
    if (className == QLatin1StringView("QTipLabel") && qobject_cast<QLabel*>(object) != nullptr) {
        return new ToolTipInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Shows a widget's drawn tooltip where Qt would show its tooltip.
class DrawnToolTipFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || widget == nullptr || widget->toolTip().isEmpty()) {
            return false;
        }
        const QVariant drawn = widget->property(drawnProperty);
        if (!drawn.isValid()) {
            return false;
        }
        shownToolTip() = {drawn.toString(), widget->toolTip()};
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), drawn.toString(), widget, QRect(),
                           widget->toolTipDuration());
        return true;
    }
};

QObject* drawnToolTipFilter() {
    static const bool installed = [] {
        QAccessible::installFactory(toolTipFactory);
        return true;
    }();
    (void)installed;
    // Owned by the application, as the widgets it serves are.
    static QPointer<QObject> filter;
    if (filter.isNull()) {
        filter = new DrawnToolTipFilter(QCoreApplication::instance());
    }
    return filter;
}

} // namespace

namespace DrawnToolTip {

void set(QWidget* widget, const QString& toolTip, const QString& drawn) {
    setToolTipIfChanged(widget, toolTip);
    widget->setProperty(drawnProperty, drawn == toolTip ? QVariant() : QVariant(drawn));
    widget->installEventFilter(drawnToolTipFilter());
}

} // namespace DrawnToolTip
