#include "QuitShortcut.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QKeySequence>

QuitShortcut::QuitShortcut(QObject* parent) : QObject(parent), m_keys(QKeySequence::keyBindings(QKeySequence::Quit)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitShortcut::~QuitShortcut() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool QuitShortcut::eventFilter(QObject* watched, QEvent* event) {
    // A window takes the press first, and a screen reader's bridge may hold it there; the widget it goes on to gets
    // it once every key before it has gone.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad and a layout's group switch make no other key of it.
    const QKeyCombination pressed(key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier),
                                  static_cast<Qt::Key>(key->key()));
    for (const QKeySequence& sequence : m_keys) {
        if (sequence.count() == 1 && sequence[0] == pressed) {
            // Accepted, the press goes on to no parent widget: one quit.
            key->accept();
            Q_EMIT activated();
            return true;
        }
    }
    return false;
}
