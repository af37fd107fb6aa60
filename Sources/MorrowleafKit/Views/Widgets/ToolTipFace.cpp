/*
 * Sets the shared tooltip font to suit each text just before it shows. Both show and the event
 * filter go through fit, which starts from the font kept by unfittedFont, so the face chosen for
 * one text does not carry over to the next.
 */
#include "Views/Widgets/ToolTipFace.h"

#include "Views/Style/SystemFont.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QToolTip>
#include <QWidget>

namespace {

// The tooltip font as the application set it, before any fitting.
const QFont& unfittedFont() {
    // Read once, on the first fit and before its setFont; a later read could return a font already
    // fitted.
    static const QFont font = QToolTip::font();
    return font;
}

class ToolTipFollower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            if (const auto* widget = qobject_cast<QWidget*>(watched);
                widget != nullptr && !widget->toolTip().isEmpty()) {
                ToolTipFace::fit(widget->toolTip());
            }
        }
        // False lets the event go on, so the tooltip still shows, now in the fitted font.
        return false;
    }
};

} // namespace

namespace ToolTipFace {

void fit(const QString& text) {
    if (const QFont font = fontFor(unfittedFont(), text); QToolTip::font() != font) {
        QToolTip::setFont(font);
    }
}

void show(const QPoint& globalPosition, const QString& text, QWidget* widget) {
    fit(text);
    QToolTip::showText(globalPosition, text, widget);
}

void follow() {
    static ToolTipFollower* follower = nullptr;
    // Without an application object the pointer stays null, so a later call can still install the
    // filter.
    if (follower == nullptr && QCoreApplication::instance() != nullptr) {
        follower = new ToolTipFollower();
        follower->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(follower);
    }
}

} // namespace ToolTipFace
