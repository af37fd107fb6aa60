#pragma once

#include <QString>
#include <QStringView>

// The methods Qt 6.4's platform bridge serves to Linux readers, each with the arguments AT-SPI defines for it (its
// D-Bus signature), by the interface that holds it: what the guard lets through to the bridge, whose adaptor reads a
// message's arguments without looking at them first. Every method here was tried against the built program: the
// bridge answers each, or the guard does. AT-SPI's methods that Qt 6.4 answers only with an error are not here, and
// neither is anything else.
namespace ReaderMethods {

// What an AT-SPI interface needs of an element to be served there.
enum class Served {
    everywhere,  // Accessible, and D-Bus's own Properties, Introspectable and Peer
    application, // the application's root alone: Application
    element,     // any element but the root: Component, Action
    text,        // with text (QAccessibleTextInterface)
    editableText,
    value,
    table,
};

struct Method {
    Served served = Served::everywhere;
    // The method's arguments as D-Bus spells their types.
    QString signature;
};

// The method `member` of `interface`, where the bridge serves it; nothing otherwise.
const Method* find(QStringView interface, QStringView member);

// Which elements serve an AT-SPI interface (by its full name); nothing for one the bridge serves nowhere.
const Served* servedBy(QStringView interface);

// The D-Bus type of a property of an interface, where the bridge serves it, and whether a client may set it.
struct Property {
    QString type;
    bool writable = false;
};
const Property* property(QStringView interface, QStringView name);

} // namespace ReaderMethods
