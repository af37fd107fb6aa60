#include "Views/Readers/CharacterPlacement.h"

#include <QChar>
#include <QRectF>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cstddef>
#include <unicode/ubidi.h>
#include <unicode/utypes.h>

namespace {

// A piece ends after a space once it holds this many clusters, and at the latest at twice as many.
constexpr int piece = 32;

std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option = layout->textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

// A run of one direction, in code units, as the line shows it from the left.
struct Run {
    int start = 0;
    int length = 0;
    bool rightToLeft = false;
};

// The text's runs of one direction from left to right, its direction its first strong letter's: one run that reads
// from the left where ICU cannot tell.
std::vector<Run> visualRuns(const QString& text) {
    std::vector<Run> runs;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status);
    if (U_SUCCESS(status)) {
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                      UBIDI_DEFAULT_LTR, nullptr, &status);
    }
    const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
    for (int32_t index = 0; U_SUCCESS(status) && index < count; ++index) {
        int32_t start = 0;
        int32_t length = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(bidi, index, &start, &length);
        runs.push_back({start, length, direction == UBIDI_RTL});
    }
    if (bidi != nullptr) {
        ubidi_close(bidi);
    }
    if (U_FAILURE(status)) {
        runs = {{0, static_cast<int>(text.size()), false}};
    }
    return runs;
}

} // namespace

CharacterPlacement::CharacterPlacement(const QString& text, const QFont& font)
    : m_text(text), m_font(font), m_line(laidOut(text, font, Qt::LayoutDirectionAuto)),
      m_extents(static_cast<std::size_t>(text.size())) {
    // Where each cluster starts, in code units, the end included.
    std::vector<int> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    clusters.push_back(0);
    for (qsizetype boundary = finder.toNextBoundary(); boundary > clusters.back() && boundary <= text.size();
         boundary = finder.toNextBoundary()) {
        clusters.push_back(static_cast<int>(boundary));
    }
    if (clusters.back() != text.size()) {
        clusters.push_back(static_cast<int>(text.size()));
    }
    // Pieces placed from the left, as far as the line's own left edge.
    qreal x = m_line->lineAt(0).naturalTextRect().left();
    for (const Run& run : visualRuns(text)) {
        // The run's pieces in logical order, each [first, last) clusters.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        auto first =
            static_cast<std::size_t>(std::lower_bound(clusters.begin(), clusters.end(), run.start) - clusters.begin());
        const int runEnd = run.start + run.length;
        while (first + 1 < clusters.size() && clusters[first] < runEnd) {
            std::size_t last = first + 1;
            while (last + 1 < clusters.size() && clusters[last] < runEnd && last - first < 2 * piece &&
                   !(last - first >= piece && text.at(clusters[last] - 1).isSpace())) {
                ++last;
            }
            pieces.emplace_back(first, last);
            first = last;
        }
        if (run.rightToLeft) {
            std::reverse(pieces.begin(), pieces.end());
        }
        for (const auto& [from, to] : pieces) {
            const int start = clusters[from];
            const auto layout = laidOut(text.mid(start, clusters[to] - start), font,
                                        run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            const QTextLine line = layout->lineAt(0);
            const qreal shift = x - line.naturalTextRect().left();
            for (std::size_t cluster = from; cluster < to; ++cluster) {
                // The cluster's two edges: to the right of its leading one where it reads from the left.
                int at = clusters[cluster] - start;
                int after = at;
                const qreal leading = line.cursorToX(&at, QTextLine::Leading) + shift;
                const qreal trailing = line.cursorToX(&after, QTextLine::Trailing) + shift;
                const std::pair extent(std::min(leading, trailing), std::max(leading, trailing));
                std::fill(m_extents.begin() + clusters[cluster], m_extents.begin() + clusters[cluster + 1], extent);
            }
            x += line.naturalTextWidth();
        }
    }
}

std::pair<qreal, qreal> CharacterPlacement::extentAt(int unit) const {
    return m_extents.at(static_cast<std::size_t>(unit));
}

qreal CharacterPlacement::caretX(int unit) const {
    int at = std::clamp(unit, 0, static_cast<int>(m_text.size()));
    return m_line->lineAt(0).cursorToX(&at);
}

int CharacterPlacement::unitAt(qreal x) const {
    return std::clamp(m_line->lineAt(0).xToCursor(x, QTextLine::CursorOnCharacter), 0, static_cast<int>(m_text.size()));
}
