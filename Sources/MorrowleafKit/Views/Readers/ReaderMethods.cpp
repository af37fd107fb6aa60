/*
 * Holds a fixed table of D-Bus interfaces with their methods and properties, and answers look-ups
 * in it by name. The first question turns the table into three hashes, which are not changed
 * afterwards. The look-ups return pointers into those hashes, so a caller may keep one but must
 * not delete it, and has to test for null, which means the name is not listed. ReaderRequestGuard
 * compares a message's signature with the one found here, character by character, so each entry
 * has to spell its arguments exactly.
 */
#include "Views/Readers/ReaderMethods.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

using ReaderMethods::Method;
using ReaderMethods::Property;
using ReaderMethods::Served;

// An initializer_list refers to its elements without owning them, so rows belong in a static table
// written in place, as below; a row built in a function and returned would leave its lists
// dangling.
struct Interface {
    const char* name;
    // One value holds for the whole interface; tables() copies it into each method, so that find
    // alone tells a caller where the method may be called.
    Served served;
    // Each method's name and its arguments' signature.
    std::initializer_list<std::pair<const char*, const char*>> methods;
    // Each property's name, its type and whether a client may set it.
    std::initializer_list<std::tuple<const char*, const char*, bool>> properties;
};

// As AT-SPI 2.46 defines them, less what Qt 6.4 answers only with an error (Action.GetLocalizedName,
// Application.RegisterEventListener and DeregisterEventListener, Component.ScrollTo and ScrollToPoint,
// Text.ScrollSubstringTo and ScrollSubstringToPoint; Selection, TableCell, Hypertext, Document, Image and Collection
// it does not serve at all), and Properties.GetAll, which ends the program in Qt 6.4's adaptor. The adaptor answers
// Action anywhere but the root, with an error where the element has no action.
const Interface interfaces[] = {
    {"org.a11y.atspi.Accessible",
     Served::everywhere,
     {{"GetChildAtIndex", "i"},
      {"GetChildren", ""},
      {"GetIndexInParent", ""},
      {"GetRelationSet", ""},
      {"GetRole", ""},
      {"GetRoleName", ""},
      {"GetLocalizedRoleName", ""},
      {"GetState", ""},
      {"GetAttributes", ""},
      {"GetApplication", ""},
      {"GetInterfaces", ""}},
     {{"Name", "s", false}, {"Description", "s", false}, {"Parent", "(so)", false}, {"ChildCount", "i", false}}},
    {"org.a11y.atspi.Application",
     Served::application,
     {{"GetLocale", "u"}, {"GetApplicationBusAddress", ""}},
     {{"ToolkitName", "s", false}, {"Version", "s", false}, {"Id", "i", true}}},
    {"org.a11y.atspi.Component",
     Served::element,
     {{"Contains", "iiu"},
      {"GetAccessibleAtPoint", "iiu"},
      {"GetExtents", "u"},
      {"GetPosition", "u"},
      {"GetSize", ""},
      {"GetLayer", ""},
      {"GetMDIZOrder", ""},
      {"GrabFocus", ""},
      {"GetAlpha", ""},
      {"SetExtents", "iiiiu"},
      {"SetPosition", "iiu"},
      {"SetSize", "ii"}},
     {}},
    {"org.a11y.atspi.Action",
     Served::element,
     {{"GetDescription", "i"}, {"GetName", "i"}, {"GetKeyBinding", "i"}, {"GetActions", ""}, {"DoAction", "i"}},
     {{"NActions", "i", false}}},
    {"org.a11y.atspi.Text",
     Served::text,
     {{"GetText", "ii"},
      {"SetCaretOffset", "i"},
      {"GetTextBeforeOffset", "iu"},
      {"GetTextAtOffset", "iu"},
      {"GetTextAfterOffset", "iu"},
      {"GetStringAtOffset", "iu"},
      {"GetCharacterAtOffset", "i"},
      {"GetAttributeValue", "is"},
      {"GetAttributes", "i"},
      {"GetAttributeRun", "ib"},
      {"GetDefaultAttributes", ""},
      {"GetDefaultAttributeSet", ""},
      {"GetCharacterExtents", "iu"},
      {"GetOffsetAtPoint", "iiu"},
      {"GetNSelections", ""},
      {"GetSelection", "i"},
      {"AddSelection", "ii"},
      {"RemoveSelection", "i"},
      {"SetSelection", "iii"},
      {"GetRangeExtents", "iiu"},
      {"GetBoundedRanges", "iiiiuuu"}},
     {{"CharacterCount", "i", false}, {"CaretOffset", "i", false}}},
    {"org.a11y.atspi.EditableText",
     Served::editableText,
     {{"SetTextContents", "s"},
      {"InsertText", "isi"},
      {"CopyText", "ii"},
      {"CutText", "ii"},
      {"DeleteText", "ii"},
      {"PasteText", "i"}},
     {}},
    {"org.a11y.atspi.Value",
     Served::value,
     {},
     {{"CurrentValue", "d", true},
      {"MaximumValue", "d", false},
      {"MinimumValue", "d", false},
      {"MinimumIncrement", "d", false}}},
    {"org.a11y.atspi.Table",
     Served::table,
     {{"GetAccessibleAt", "ii"},      {"GetIndexAt", "ii"},
      {"GetRowAtIndex", "i"},         {"GetColumnAtIndex", "i"},
      {"GetRowDescription", "i"},     {"GetColumnDescription", "i"},
      {"GetRowExtentAt", "ii"},       {"GetColumnExtentAt", "ii"},
      {"GetRowHeader", "i"},          {"GetColumnHeader", "i"},
      {"GetSelectedRows", ""},        {"GetSelectedColumns", ""},
      {"IsRowSelected", "i"},         {"IsColumnSelected", "i"},
      {"IsSelected", "ii"},           {"AddRowSelection", "i"},
      {"AddColumnSelection", "i"},    {"RemoveRowSelection", "i"},
      {"RemoveColumnSelection", "i"}, {"GetRowColumnExtentsAtIndex", "i"}},
     {{"NRows", "i", false},
      {"NColumns", "i", false},
      {"Caption", "(so)", false},
      {"Summary", "(so)", false},
      {"NSelectedRows", "i", false},
      {"NSelectedColumns", "i", false}}},
    {"org.freedesktop.DBus.Properties", Served::everywhere, {{"Get", "ss"}, {"Set", "ssv"}}, {}},
    {"org.freedesktop.DBus.Introspectable", Served::everywhere, {{"Introspect", ""}}, {}},
    {"org.freedesktop.DBus.Peer", Served::everywhere, {{"Ping", ""}, {"GetMachineId", ""}}, {}},
};

// Methods and properties are keyed by interface and member together, because member names recur:
// GetAttributes takes nothing in Accessible and an "i" in Text.
struct Tables {
    QHash<QString, Method> methods;
    QHash<QString, Served> interfaces;
    QHash<QString, Property> properties;
};

// D-Bus names hold no spaces, so two different pairs cannot make the same key. A message that
// names no interface gives a key that begins with the space, which matches no entry.
QString keyOf(QStringView interface, QStringView member) {
    return interface.toString() + QLatin1Char(' ') + member.toString();
}

const Tables& tables() {
    // A local static is built on the first call, and once even if several threads make that call
    // together.
    static const Tables made = [] {
        Tables built;
        for (const Interface& interface : interfaces) {
            const QString name = QLatin1StringView(interface.name);
            // Entered even for an interface without methods, such as Value: the guard asks
            // servedBy about it before it lets one of its properties be read or set.
            built.interfaces.insert(name, interface.served);
            for (const auto& [member, signature] : interface.methods) {
                // The signature is the argument types run together as D-Bus writes them, without
                // parentheses: "iiu" is two int32 and a uint32, and an empty one means no
                // arguments.
                built.methods.insert(keyOf(name, QString::fromLatin1(member)),
                                     Method{interface.served, QLatin1StringView(signature)});
            }
            for (const auto& [property, type, writable] : interface.properties) {
                // The guard's check of a value being set knows two types, "d" as a double and
                // anything else as an int. The writable properties, Id ("i") and CurrentValue
                // ("d"), fit that; a writable one of another type needs that check extended too.
                built.properties.insert(keyOf(name, QString::fromLatin1(property)),
                                        Property{QLatin1StringView(type), writable});
            }
        }
        return built;
    }();
    return made;
}

} // namespace

// Names match exactly, case included. The pointer stays good after the return because the hash it
// points into is static and no longer changes.
const Method* ReaderMethods::find(QStringView interface, QStringView member) {
    const auto found = tables().methods.constFind(keyOf(interface, member));
    return found != tables().methods.cend() ? &*found : nullptr;
}

// For Get and Set the message's own interface is Properties, which is served everywhere, so the
// guard asks here about the interface named in the first argument: org.a11y.atspi.Text gives
// Served::text, which it then checks against the element.
const Served* ReaderMethods::servedBy(QStringView interface) {
    const auto found = tables().interfaces.constFind(interface.toString());
    return found != tables().interfaces.cend() ? &*found : nullptr;
}

// The guard calls this after servedBy has found the interface, so null there means a known
// interface without such a property, as with NRows asked of Text.
const Property* ReaderMethods::property(QStringView interface, QStringView name) {
    const auto found = tables().properties.constFind(keyOf(interface, name));
    return found != tables().properties.cend() ? &*found : nullptr;
}
