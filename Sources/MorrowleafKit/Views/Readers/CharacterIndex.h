#pragma once

#include <QString>
#include <vector>

// A text's characters as Linux readers count them (code points, as GTK's fields count them: a surrogate pair is one
// character, and so is a stray half of one) against the UTF-16 code units QString counts, and the text's words and
// sentences. Built once for a text: every look-up after is a binary search, so that a reader's questions over a long
// text cost about what they cost over a short one. Every position asked must lie within the text; the callers check
// what clients give.
class CharacterIndex {
public:
    enum class Unit { character, word, sentence, whole };
    // Characters [start, end); empty where there is no such item.
    struct Range {
        int start = 0;
        int end = 0;

        bool operator==(const Range&) const = default;
    };

    CharacterIndex() = default;
    explicit CharacterIndex(const QString& text);

    const QString& text() const { return m_text; }
    int count() const { return m_count; }

    // The code unit where `character` (0 to count) begins.
    int unitOf(int character) const;
    // The character that `unit` (0 to the text's size) begins, or the pair it lies inside.
    int characterAt(int unit) const;

    // The item of `unit` that holds `character` (0 to count; at the end, the last one), the one before it and the one
    // after it. A word starts where a letter, digit, ideograph, emoji or mark begins a segment between Unicode's word
    // boundaries, and runs to the next word's start, as readers walk words by their starts; a sentence likewise runs
    // from one sentence boundary to the next. Whatever comes before the first start belongs to an item of its own.
    Range at(Unit unit, int character) const;
    Range before(Unit unit, int character) const;
    Range after(Unit unit, int character) const;
    // The first character of those drawn as one with `character` (0 to count): a letter and its marks, an emoji and
    // its modifiers.
    int clusterStart(int character) const;

private:
    enum class Segments { words, sentences, clusters };
    const std::vector<int>& starts(Segments segments) const;

    QString m_text;
    int m_count = 0;
    // For each surrogate pair, in order, the character it is: a character's unit is the character plus the pairs
    // before it.
    std::vector<int> m_pairCharacters;
    // Where words, sentences and clusters start, in characters, 0 first; each found on the first question about it.
    mutable std::vector<int> m_starts[3];
    mutable bool m_found[3] = {false, false, false};
};
