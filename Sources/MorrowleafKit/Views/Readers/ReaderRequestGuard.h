#pragma once

// What Linux readers ask over AT-SPI reaches Qt's platform bridge through here first. Qt 6.4's bridge answers a few
// requests in ways no client can live with: a range's extents by uniting the box of every offset from the start the
// client names to its end, one by one and its end included, so that a range ending at the int limit holds the program
// for minutes; the character at an offset as its first UTF-8 byte, sign-extended; a text's ranges within a box never,
// which holds the client until its call times out; the string at an offset by granularity not at all; an insertion's
// length, which AT-SPI counts in bytes of UTF-8, in UTF-16 code units, reading past the end of the text it was given.
// Those five are answered here, in characters as the element's text counts them, from its characters' boxes and items,
// in time linear in the text at most. The bridge's adaptor also reads a request's arguments without checking them, and
// a table's cell without checking it lies in the table: a call with too few arguments, or a cell outside the table,
// ends the program, and arguments of another type are read as the ones it expects. So only a method it serves
// (ReaderMethods), carrying AT-SPI's signature for it, at a path where the bridge serves that interface, goes on to
// it; anything else gets a D-Bus error, and a cell outside its table the answer of no cell. Beside each answer, the
// Qt release that needs it.
namespace ReaderRequestGuard {

// Puts the guard in front of the bridge where the bridge serves readers and it is not there yet: called each time
// readers start to listen. Does nothing where no bridge serves (the offscreen platform, no accessibility bus).
void stand();

} // namespace ReaderRequestGuard
