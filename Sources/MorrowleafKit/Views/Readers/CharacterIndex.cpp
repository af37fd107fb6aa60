/*
 * Converts between code points and UTF-16 code units and finds the word, sentence or cluster
 * around a character. The constructor walks the text once, counting characters and noting which
 * are surrogate pairs; unitOf and characterAt binary-search that list. Segment starts are worked
 * out on the first question about their kind and kept in mutable members, so const look-ups write
 * to shared state and one index must not be asked from two threads at once. The neighbours of a
 * word or sentence are found by asking at again, just outside the item's edges.
 */
#include "Views/Readers/CharacterIndex.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstddef>

namespace {

// The bound is tested first, so a high surrogate that ends the text is not read past and counts as
// a character of its own.
bool isPairAt(const QString& text, qsizetype unit) {
    return unit + 1 < text.size() && text.at(unit).isHighSurrogate() && text.at(unit + 1).isLowSurrogate();
}

char32_t codePointAt(const QString& text, qsizetype unit) {
    return isPairAt(text, unit) ? QChar::surrogateToUcs4(text.at(unit), text.at(unit + 1)) : text.at(unit).unicode();
}

// The boundaries of `type` in the text, in code units, each once and in order, the end included. The finder's walk is
// bounded all the same: it stops at the first boundary that does not move on.
template <typename Take> void forEachBoundary(QTextBoundaryFinder::BoundaryType type, const QString& text, Take take) {
    QTextBoundaryFinder finder(type, text);
    qsizetype previous = 0;
    for (qsizetype boundary = finder.toNextBoundary(); boundary > previous && boundary <= text.size();
         boundary = finder.toNextBoundary()) {
        take(previous, boundary);
        previous = boundary;
    }
}

} // namespace

CharacterIndex::CharacterIndex(const QString& text) : m_text(text) {
    // For a, an emoji pair and b (4 units), m_count ends at 3 and the pair list is {1}; the list
    // rises, as the searches need.
    for (qsizetype unit = 0; unit < text.size(); ++m_count) {
        if (isPairAt(text, unit)) {
            m_pairCharacters.push_back(m_count);
            unit += 2;
        } else {
            ++unit;
        }
    }
}

int CharacterIndex::unitOf(int character) const {
    // lower_bound leaves out a pair at `character` itself, since only pairs before it shift its
    // unit: with pairs {1}, character 1 is at unit 1 and character 2 at 2 + 1 = 3.
    const auto pairsBefore = std::lower_bound(m_pairCharacters.begin(), m_pairCharacters.end(), character);
    return character + static_cast<int>(pairsBefore - m_pairCharacters.begin());
}

int CharacterIndex::characterAt(int unit) const {
    // Pair k begins at unit m_pairCharacters[k] + k: count the pairs that end at or before `unit`.
    const int* pairs = m_pairCharacters.data();
    // The predicate takes the element by reference because its address gives k; a copy would not.
    const auto ended = std::partition_point(m_pairCharacters.begin(), m_pairCharacters.end(), [&](const int& pair) {
        const auto k = static_cast<int>(&pair - pairs);
        return pair + k + 2 <= unit;
    });
    const auto k = static_cast<int>(ended - m_pairCharacters.begin());
    // The next pair may have `unit` as its second half. With pairs {1}, unit 2 gives k = 0 and 1 +
    // 0 == 2 - 1, so character 1; unit 3 gives k = 1 and 3 - 1 = 2.
    if (ended != m_pairCharacters.end() && *ended + k == unit - 1) {
        return *ended;
    }
    return unit - k;
}

const std::vector<int>& CharacterIndex::starts(Segments segments) const {
    const auto kind = static_cast<std::size_t>(segments);
    std::vector<int>& starts = m_starts[kind];
    if (m_found[kind]) {
        return starts;
    }
    m_found[kind] = true;
    if (m_count == 0) {
        return starts;
    }
    // 0 goes in whatever the text begins with, so a look-up can step back from upper_bound; the
    // walk below skips it to keep it single.
    starts.push_back(0);
    // In the order of Segments, whose value also indexes m_starts and m_found.
    const QTextBoundaryFinder::BoundaryType types[] = {QTextBoundaryFinder::Word, QTextBoundaryFinder::Sentence,
                                                       QTextBoundaryFinder::Grapheme};
    forEachBoundary(types[kind], m_text, [&](qsizetype from, qsizetype) {
        if (from == 0) {
            return;
        }
        if (segments == Segments::words) {
            const char32_t first = codePointAt(m_text, from);
            // Such a segment joins the word before it: "one, two" has starts 0 and 5, so its first
            // word is [0, 5).
            if (QChar::isSpace(first) || QChar::isPunct(first)) {
                return;
            }
        }
        starts.push_back(characterAt(static_cast<int>(from)));
    });
    return starts;
}

CharacterIndex::Range CharacterIndex::at(Unit unit, int character) const {
    if (m_count == 0) {
        return {};
    }
    switch (unit) {
    case Unit::character:
        return character < m_count ? Range{character, character + 1} : Range{m_count, m_count};
    case Unit::whole:
        return {0, m_count};
    case Unit::word:
    case Unit::sentence:
        break;
    }
    const std::vector<int>& itemStarts = starts(unit == Unit::word ? Segments::words : Segments::sentences);
    // The first start past `character` ends its item. With starts {0, 5} and a count of 8,
    // character 8 finds none and gets the last item, [5, 8).
    const auto next = std::upper_bound(itemStarts.begin(), itemStarts.end(), character);
    return {*(next - 1), next == itemStarts.end() ? m_count : *next};
}

CharacterIndex::Range CharacterIndex::before(Unit unit, int character) const {
    if (unit == Unit::character) {
        return character > 0 ? Range{character - 1, character} : Range{};
    }
    const Range item = at(unit, character);
    return unit == Unit::whole || item.start == 0 ? Range{} : at(unit, item.start - 1);
}

CharacterIndex::Range CharacterIndex::after(Unit unit, int character) const {
    if (unit == Unit::character) {
        return character + 1 < m_count ? Range{character + 1, character + 2} : Range{m_count, m_count};
    }
    const Range item = at(unit, character);
    // Items leave no gaps, so item.end is the next one's first character. The end is caught first,
    // as at would answer it with the last item again.
    return unit == Unit::whole || item.end >= m_count ? Range{m_count, m_count} : at(unit, item.end);
}

int CharacterIndex::clusterStart(int character) const {
    if (character >= m_count) {
        return character;
    }
    const std::vector<int>& clusterStarts = starts(Segments::clusters);
    return *(std::upper_bound(clusterStarts.begin(), clusterStarts.end(), character) - 1);
}
