#pragma once

#include "Accessibility/AccessibilityPaintedElement.h"
#include "Accessibility/AccessibilityStatedReach.h"
#include "Accessibility/AccessibilityStatedRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMargins>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QWidget;

// What one of our widgets tells accessibility beyond what QWidget knows: its role, value, state, whether it can be
// pressed, whether its child widgets count, and the painted parts it shows as children of its own. The widget's
// accessible name is its label, its tooltip its help text, its accessible description what it tells a screen reader
// besides, and its objectName its identifier.
//
// A view states its facts once, in this process's vocabulary; the interface below maps them for Linux readers.
class AccessibleView {
public:
    virtual ~AccessibleView() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleValue() const { return {}; }
    // Whether the value is also a state a reader hears (selected, checked): then it stays out of the description.
    virtual bool isAccessibleValueAState() const { return false; }
    virtual void updateAccessibleState(QAccessible::State&) const {}
    // One of several exclusive choices, chosen while its state is selected (the selected trait).
    virtual bool isExclusiveChoice() const { return false; }
    // A pressable view offers its press while enabled. A disabled one offers none to a screen reader, and swallows a
    // press sent anyway (this process's walk still lists one, as the acceptance contract has it for a disabled
    // button).
    virtual bool isAccessiblyPressable() const { return false; }
    // A control that offers nothing for now (a day after today, which opens nothing): it neither presses nor takes
    // focus, and it is the same element all the same, for readers keep the role they read first.
    virtual bool isAccessiblyInert() const { return false; }
    virtual void accessiblePress() {}
    // One element that ignores its children: no child widget or painted part shows.
    virtual bool ignoresAccessibleChildren() const { return false; }
    // Painted parts follow the child widgets, in order; frames in the widget's own coordinates.
    virtual std::vector<AccessibilityPaintedContent> accessiblePaintedParts() const { return {}; }
    // What of the widget's rectangle is no part of the element (room for a shadow drawn around it).
    virtual QMargins accessibleFrameMargins() const { return {}; }
};

// The interface of a plain widget: its children are its child widgets, those hidden from accessibility left out
// (AccessibilityIdentity::setHidden). To Linux readers a plain top-level widget is a frame, whose title they speak,
// and a description that only repeats the name is none. What is out of their tree (a hidden widget, content held
// beneath a layer) is no child to them and reads as ScreenReaderTree says; this process's walk reads the tree as the
// views have it (AccessibilityStatedReach).
class AccessibleContainerInterface : public QAccessibleWidget, public AccessibilityStatedReach {
public:
    explicit AccessibleContainerInterface(QWidget* widget, QAccessible::Role role = QAccessible::Client);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessible::State statedState() const override;
    int statedChildCount() const override;
    QAccessibleInterface* statedChild(int index) const override;

protected:
    enum class Reader { screenReader, walk };
    // The child widgets that are elements to the reader, in Qt's order.
    QList<QWidget*> shownChildWidgets(Reader reader = Reader::screenReader) const;
    // The child widgets that may be elements, before what is out of a reader's reach is left out: all of them.
    virtual QList<QWidget*> childWidgets() const;
};

// The interface of a scroll area: its viewport and the bars it shows, as Qt lists them (the overlay bar, a child of
// the area, is none), and nothing at an index out of their range.
class AccessibleScrollAreaInterface : public AccessibleContainerInterface {
public:
    explicit AccessibleScrollAreaInterface(QAbstractScrollArea* area);

protected:
    QList<QWidget*> childWidgets() const override;
};

// The interface of every AccessibleView, and the one place where its facts become what Linux readers (Orca) speak:
// Qt's platform bridge reads role() and state(), this process's walk the stated role. An exclusive choice is a radio
// button, checked while chosen: readers speak no checked or selected state of a push button. A notice inside a window
// (an alert) is a notification: readers speak only notifications and tooltips as they appear. An inert control keeps
// its role and is insensitive, since readers never read a role again; this process's walk reads it as static text,
// without actions or focus, as the acceptance contract names it.
class AccessibleViewInterface : public AccessibleContainerInterface, public AccessibilityStatedRole {
public:
    AccessibleViewInterface(QWidget* widget, AccessibleView* view);

    QAccessible::Role statedRole() const override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QAccessible::State statedState() const override;
    int statedChildCount() const override;
    QAccessibleInterface* statedChild(int index) const override;

private:
    int widgetChildCount(Reader reader = Reader::screenReader) const;
    QAccessibleInterface* childFor(Reader reader, int index) const;
    void refreshPaintedParts() const;

    AccessibleView* m_view;
    mutable AccessibilityPaintedChildren m_painted;
};

// Makes our views' interfaces (and plain widgets' ones, which leave hidden children out; scroll areas'; line edits'
// and spin boxes', whose text answers in characters: AccessibleFieldText), tells readers what happens through
// ScreenReaderTree, lets accessibility take keyboard focus away from a widget, and makes a press of a plain button
// click it at once. Once per process; the root view calls it.
void installViewAccessibility();

// Setters that tell accessibility only of a real change: Qt announces every call of its own setters.
void setAccessibleNameIfChanged(QWidget* widget, const QString& name);
void setAccessibleDescriptionIfChanged(QWidget* widget, const QString& description);
// A new tooltip is a new description to Linux readers only where the help is not left out of it.
void setToolTipIfChanged(QWidget* widget, const QString& toolTip);
// The description Linux readers get now (AccessibilityIdentity::description); empty while none listens.
QString readerDescription(QWidget* widget);
// Announces a change of the checked or selected state (whichever `changed` names) of a widget's element.
void announceAccessibleStateChange(QWidget* widget, QAccessible::State changed);
// Announces that one of exclusive choices became or stopped being the chosen one. Qt's platform bridge announces a
// checked change, not a selected one, so a choice reports both.
void announceSelectionChange(QWidget* widget);

// News for Linux readers, which speak what happens away from the focus only as a notification that shows.
//
// A notice (a toast, a banner) that is up with news again: readers hear it again, as when it showed.
void announceNoticeAgain(QWidget* notice);
// A widget whose label or value is news when it changes while shown (a month's title under navigation that keeps the
// focus): each change is announced.
void setAccessiblyLive(QWidget* widget, bool live);
bool isAccessiblyLive(const QWidget* widget);
// Tells readers `news` from `source`: a notification of the source's, nobody's child, shows with the news as its name.
void announce(QWidget* source, const QString& news);
// Tells readers a view's value changed: news where the view is live, and a new description where the value is part
// of it (not a chosen state) and so the description is not what it was (`descriptionBefore`).
void announceValueChange(QWidget* widget, const QString& value, const QString& descriptionBefore);
