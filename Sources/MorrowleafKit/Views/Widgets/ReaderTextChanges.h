#pragma once

class QAccessibleEvent;

// Tells Linux readers a change of a field's text (AccessibleFieldText) itself, over the platform bridge's connection:
// Qt's bridge tells a change's length in UTF-16 code units, where AT-SPI and every offset of the field count
// characters, so that a client keeping the text in step (a deleted emoji of one character told as two) would drift.
// A replacement is told as AT-SPI tells one: its removal, then its insertion.
namespace ReaderTextChanges {

// Whether the event was a change of a field's text (its place already in characters), told here; false for any other
// event and where no bridge serves, which leaves the event to whoever tells it otherwise.
bool tell(const QAccessibleEvent* event);

} // namespace ReaderTextChanges
