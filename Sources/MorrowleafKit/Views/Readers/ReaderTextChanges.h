#pragma once

#include <functional>

class QAccessibleEvent;

// A field's text changes (AccessibleFieldText) as Linux readers count them, and told them, over the platform bridge's
// connection: Qt's bridge tells a change's length in UTF-16 code units, where AT-SPI and every offset of the field
// count characters, so that a client keeping the text in step (a deleted emoji of one character told as two) would
// drift. A replacement is told as AT-SPI tells one: its removal, then its insertion.
namespace ReaderTextChanges {

// Hands on what Qt says of the text of a field whose interface is an AccessibleFieldText, in characters, to `tell`:
// a change's place and its caret, a caret moved, a selection (a spin box's field speaks through its spin box). A
// surrogate pair that Qt removes half by half is told as the one character it was. Any other event goes on as it is.
void inCharacters(QAccessibleEvent* event, const std::function<void(QAccessibleEvent*)>& tell);

// Whether the event was a change of a field's text (its place already in characters), told here; false for any other
// event and where no bridge serves, which leaves the event to whoever tells it otherwise.
bool tell(const QAccessibleEvent* event);

} // namespace ReaderTextChanges
