#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a run of the built program says of fonts and text on standard error.
namespace FontWarnings {

// Has the program name the logging category of each Qt message it writes, as `in` reads them.
void nameCategories(QProcessEnvironment& environment);

// The lines of `standardError` that speak of fonts or text: every message of Qt's font and text categories, and any
// line with a word that begins with "font", "qfont", "qrawfont", "glyph", "opentype", "harfbuzz" or "freetype", or
// the word "script" (Qt warns of shaping in its default category; fontconfig writes on its own).
QStringList in(const QString& standardError);

} // namespace FontWarnings
