#include "Views/Widgets/DrawnMessageBox.h"

#include "Views/Readers/UnannouncedChanges.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLatin1StringView>
#include <QStringList>

namespace {

// Qt's name for a message box's text label.
constexpr QLatin1StringView messageLabelName{"qt_msgbox_label"};

// How many message boxes are being made here: an interface made meanwhile for a message box is ours.
int boxesBeingMade = 0;

// The message a box's text label reads as: the label's accessible name where the message is drawn otherwise.
QString readMessage(const QMessageBox* box) {
    const auto* label = box->findChild<const QLabel*>(messageLabelName);
    return label != nullptr && !label->accessibleName().isEmpty() ? label->accessibleName() : box->text();
}

// A message box as Qt gives it to readers (an alert named by its title, or by its message without one; its value the
// message, its help the informative text), its message read as its text label reads it.
class MessageBoxInterface : public QAccessibleWidget {
public:
    explicit MessageBoxInterface(QWidget* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QMessageBox*>(widget());
        switch (t) {
        case QAccessible::Name: {
            const QString title = QAccessibleWidget::text(t);
            return title.isEmpty() ? readMessage(box) : title;
        }
        case QAccessible::Description:
            return box->accessibleDescription();
        case QAccessible::Value:
            return readMessage(box);
        case QAccessible::Help:
            return box->informativeText();
        default:
            return {};
        }
    }
};

// `drawn` as Qt's selectable label lays it out in the direction Unicode gives it: the label takes each paragraph's
// direction from its first strong letter, one inside an isolate too, so each paragraph starts with a mark of its own.
QString withParagraphDirections(const QString& drawn) {
    QStringList paragraphs = drawn.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs) {
        paragraph.prepend(paragraph.isRightToLeft() ? QChar(0x200F) : QChar(0x200E));
    }
    return paragraphs.join(QLatin1Char('\n'));
}

QAccessibleInterface* messageBoxFactory(const QString& className, QObject* object) {
    if (boxesBeingMade > 0 && className == QLatin1StringView("QMessageBox")) {
        return new MessageBoxInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

namespace DrawnMessageBox {

QMessageBox* make(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& drawn,
                  QMessageBox::StandardButtons buttons, QWidget* parent) {
    static const bool installed = [] {
        QAccessible::installFactory(messageBoxFactory);
        return true;
    }();
    (void)installed;
    // Made and filled in before any reader has seen it.
    const UnannouncedChanges unannounced;
    ++boxesBeingMade;
    auto* box = new QMessageBox(icon, title, text, buttons, parent);
    // Its interface is made now, if nothing asked for it while the box was made.
    QAccessible::queryAccessibleInterface(box);
    --boxesBeingMade;
    setMessage(box, text, drawn);
    return box;
}

void setMessage(QMessageBox* box, const QString& text, const QString& drawn) {
    auto* label = box->findChild<QLabel*>(messageLabelName);
    if (label == nullptr || drawn == text) {
        if (label != nullptr) {
            setAccessibleNameIfChanged(label, QString());
        }
        box->setText(text);
        return;
    }
    // The label reads the message itself before it shows the drawn one, so that readers never get the other.
    setAccessibleNameIfChanged(label, text);
    box->setText(withParagraphDirections(drawn));
}

} // namespace DrawnMessageBox
