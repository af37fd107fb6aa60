/*
 * Sorts standard error by line: the message pattern puts a category in front of each Qt message,
 * and the filter tests that prefix first, then the words.
 */
#include "Application/FontWarnings.h"

#include <QRegularExpression>

namespace FontWarnings {

void nameCategories(QProcessEnvironment& environment) {
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("[%{category}] %{message}"));
}

QStringList in(const QString& standardError) {
    static const QRegularExpression category(QStringLiteral(R"(^\[(qt\.text\.|qt\.qpa\.fonts\b))"));
    static const QRegularExpression words(
        QStringLiteral(R"(\b(font|qfont|qrawfont|glyph|opentype|harfbuzz|freetype)|\bscripts?\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString& line : standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // One test for both patterns, so a line that matches each is still listed once.
        if (category.match(line).hasMatch() || words.match(line).hasMatch()) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace FontWarnings
