#pragma once

#include <QAccessible>

class QWidget;

// While it lives, what Qt would tell Linux readers of changes inside `subtree` (the widget and its descendants), or of
// any change when none is given, is not told: content going out of their reach (held beneath a layer), a window no
// reader has seen yet, whose changes are news to nobody, or the caret a client's write places before it types. Only
// the scope of one synchronous change should hold one.
//
// What is told goes through one handler, the teller (ScreenReaderTree's), which asks holdsBack() first. A handler
// installed over the teller meanwhile (a test's, reading what the platform bridge would get) is put behind it while a
// scope lives, and back in front after: it gets what is told, through next().
class UnannouncedChanges {
public:
    explicit UnannouncedChanges(QWidget* subtree = nullptr);
    ~UnannouncedChanges();
    UnannouncedChanges(const UnannouncedChanges&) = delete;
    UnannouncedChanges& operator=(const UnannouncedChanges&) = delete;

    // Whether what Qt tells of the event is held back now.
    static bool holdsBack(QAccessibleEvent* event);

    // Installs `teller` as the handler of what Qt tells; the handler it finds installed before (but itself) becomes
    // next().
    static void installTeller(QAccessible::UpdateHandler teller);
    // Where the teller hands on what it tells: a handler installed before it, or one a scope put behind it; none for
    // the platform bridge itself.
    static QAccessible::UpdateHandler next();

private:
    bool m_everything;
};
