#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

// Where a one-line field draws the characters of its text, laid out as the field lays it out (one line, its direction
// the text's own): each cluster's horizontal extent, by the code unit it starts at, in the line's coordinates.
//
// Qt finds one place in a line by walking the whole line, so that asking each character's place costs time quadratic
// in the text (seconds for a long name). Here the line is cut into its runs of one direction (ICU's bidi, as Qt
// orders them), and each run into pieces of a few dozen clusters, cut after a space where one comes: each piece is
// laid out alone and placed after those before it, so that every extent is found at once in time linear in the text.
// A piece cut inside a long word without a space may differ from the drawing by a kerning at the cut.
class CharacterPlacement {
public:
    CharacterPlacement(const QString& text, const QFont& font);

    const QString& text() const { return m_text; }
    const QFont& font() const { return m_font; }

    // The extent, from its left to its right edge, of the cluster that holds the code unit `unit` (within the text).
    std::pair<qreal, qreal> extentAt(int unit) const;
    // Where the line puts a caret before the code unit `unit` (0 to the text's size), as the field does.
    qreal caretX(int unit) const;
    // The code unit of the character drawn at `x` (a cursor on it), or the nearest one.
    int unitAt(qreal x) const;

private:
    QString m_text;
    QFont m_font;
    // The whole line, for the caret and a point: one look-up a question.
    std::unique_ptr<QTextLayout> m_line;
    std::vector<std::pair<qreal, qreal>> m_extents;
};
