#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QKeySequence>
#include <QList>

class QEvent;

// The platform's quit key (Ctrl+Q), taken as its key press is delivered to a widget of any of the program's windows,
// never through Qt's shortcut map. With a screen reader on, Qt's accessibility bridge holds each key a window takes
// until the reader's registry answers for it, and hands the keys back in the order they came; the shortcut map sees a
// key before that, so a quit taken there would end the program with the keys pressed before it (the Control of Ctrl+Q
// itself) still held, and lost. Delivered, the quit comes after all of them.
class QuitShortcut : public QObject {
    Q_OBJECT

public:
    // Watches the keys of the whole application; made a child of `parent`.
    explicit QuitShortcut(QObject* parent);
    ~QuitShortcut() override;

Q_SIGNALS:
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QKeySequence> m_keys;
};
