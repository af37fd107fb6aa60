#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

// Pictures of drawn text read as a person reads a line: where the picture of one word, drawn alone the same way,
// lies among the letters of the whole line. Text is dark on a light ground; a pixel's ink is how much darker it is
// than the lightest pixel of its row (the ground between the letters).
namespace DrawnWords {

struct Ink {
    int width = 0;
    int height = 0;
    std::vector<int> values;
    // The pixels that are clearly ink; empty without any.
    QRect bounds;

    int at(int x, int y) const { return values[static_cast<std::size_t>(y * width + x)]; }
};

inline Ink inkOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Ink sharp;
    sharp.width = image.width();
    sharp.height = image.height();
    sharp.values.resize(static_cast<std::size_t>(sharp.width * sharp.height));
    for (int y = 0; y < sharp.height; ++y) {
        int ground = 0;
        for (int x = 0; x < sharp.width; ++x) {
            ground = std::max(ground, qGray(image.pixel(x, y)));
        }
        for (int x = 0; x < sharp.width; ++x) {
            const int value = ground - qGray(image.pixel(x, y));
            sharp.values[static_cast<std::size_t>(y * sharp.width + x)] = value;
            if (value > 60) {
                sharp.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    // Spread over its neighbours: the same letters drawn a fraction of a pixel apart shade their pixels differently,
    // and their spread ink agrees where the sharp ink would not.
    Ink ink = sharp;
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            int sum = 0;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx >= 0 && x + dx < ink.width && y + dy >= 0 && y + dy < ink.height) {
                        sum += sharp.at(x + dx, y + dy);
                        ++count;
                    }
                }
            }
            ink.values[static_cast<std::size_t>(y * ink.width + x)] = sum / count;
        }
    }
    return ink;
}

struct Place {
    // The line's letters, and where the word's letters fit best among them.
    QRect line;
    QRect word;
    // How far the best fit is from a perfect one: 0 when every pixel agrees; a word placed a letter off, or not
    // there at all, comes near 1 or above.
    double mismatch = std::numeric_limits<double>::infinity();
};

inline Place placeOf(const QImage& line, const QImage& word) {
    const Ink whole = inkOf(line);
    const Ink part = inkOf(word);
    Place place;
    place.line = whole.bounds;
    const QRect letters = part.bounds;
    if (whole.bounds.isEmpty() || letters.isEmpty()) {
        return place;
    }
    long total = 0;
    for (int y = letters.top(); y <= letters.bottom(); ++y) {
        for (int x = letters.left(); x <= letters.right(); ++x) {
            total += part.at(x, y);
        }
    }
    for (int top = 0; top + letters.height() <= whole.height; ++top) {
        for (int left = 0; left + letters.width() <= whole.width; ++left) {
            long difference = 0;
            for (int y = 0; y < letters.height() && difference < total * 2; ++y) {
                for (int x = 0; x < letters.width(); ++x) {
                    difference +=
                        std::abs(whole.at(left + x, top + y) - part.at(letters.left() + x, letters.top() + y));
                }
            }
            const double mismatch = static_cast<double>(difference) / static_cast<double>(std::max(total, 1L));
            if (mismatch < place.mismatch) {
                place.mismatch = mismatch;
                place.word = QRect(left, top, letters.width(), letters.height());
            }
        }
    }
    return place;
}

// The text up to its first space: the word read first.
inline QString firstWord(const QString& text) {
    return text.section(QLatin1Char(' '), 0, 0);
}

// Whether `line`, a picture of a right-to-left text, was laid out so that it reads from the right: the word read
// first (`word`, drawn alone the same way) lies at the right end of the line's letters.
inline testing::AssertionResult readsFromTheRight(const QImage& line, const QImage& word) {
    const Place place = placeOf(line, word);
    if (place.line.isEmpty()) {
        return testing::AssertionFailure() << "no letters were drawn";
    }
    if (place.mismatch > 0.5) {
        return testing::AssertionFailure()
               << "the first word was not drawn whole: at best " << place.mismatch << " off, at x " << place.word.left()
               << " of the letters' " << place.line.left() << " to " << place.line.right();
    }
    const int beforeIt = place.word.left() - place.line.left();
    const int afterIt = place.line.right() - place.word.right();
    if (afterIt > 2 || beforeIt < place.word.width() / 2) {
        return testing::AssertionFailure()
               << "the first word lies from x " << place.word.left() << " to " << place.word.right()
               << " of the letters' " << place.line.left() << " to " << place.line.right() << ": " << beforeIt
               << " pixels of letters on its left, " << afterIt << " on its right";
    }
    return testing::AssertionSuccess();
}

// The text after its last space: the word read last.
inline QString lastWord(const QString& text) {
    return text.section(QLatin1Char(' '), -1);
}

// Whether a right-to-left name that ends in a Latin word reads in its own order inside `line`, a sentence of another
// direction: its first word (`first`, drawn alone the same way) lies right of its last (`last`), as when the name is
// drawn alone. Ordered by a left-to-right sentence, the Latin word would follow the other words on their right.
inline testing::AssertionResult readsInItsOwnOrder(const QImage& line, const QImage& first, const QImage& last) {
    const Place firstPlace = placeOf(line, first);
    const Place lastPlace = placeOf(line, last);
    if (firstPlace.line.isEmpty()) {
        return testing::AssertionFailure() << "no letters were drawn";
    }
    if (firstPlace.mismatch > 0.5 || lastPlace.mismatch > 0.5) {
        return testing::AssertionFailure() << "a word was not drawn whole: the first at best " << firstPlace.mismatch
                                           << " off, the last " << lastPlace.mismatch;
    }
    if (firstPlace.word.left() <= lastPlace.word.right()) {
        return testing::AssertionFailure()
               << "the first word lies from x " << firstPlace.word.left() << " to " << firstPlace.word.right()
               << ", the last from " << lastPlace.word.left() << " to " << lastPlace.word.right();
    }
    return testing::AssertionSuccess();
}

} // namespace DrawnWords
