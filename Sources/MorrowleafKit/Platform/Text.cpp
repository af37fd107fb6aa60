/*
 * Handles UTF-8 text with ICU: trimming, equality, normalization, case folding, ordering and
 * bidirectional layout. Functions that need UTF-16 convert on entry through IcuString and convert
 * back on return, while trimming and collation work on the UTF-8 bytes directly. ICU reports
 * errors through a status argument, and where one is checked a plainer answer takes over, such as
 * the unchanged text, ASCII folding, a byte comparison or a single left-to-right run. The
 * comparison and the sort key share one collator, so both follow the same order.
 */
#include "Platform/Text.h"

#include "Platform/IcuString.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace Text {

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 character = 0;
        U8_NEXT(bytes, next, length, character);
        // ICU hands back a negative value for malformed UTF-8; it counts as content, so bad bytes
        // end the trimming and are kept.
        if (character < 0 || !u_isUWhiteSpace(character)) {
            break;
        }
        // Moves on only after the character proved to be white space, so the one that stops the
        // loop stays in the result.
        start = next;
    }
    std::int32_t end = length;
    // For text that is all white space, `start` already equals `length`, so this loop does not run
    // and the result is empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 character = 0;
        // ICU's macro casts in the C style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        U8_PREV(bytes, 0, previous, character);
#pragma GCC diagnostic pop
        if (character < 0 || !u_isUWhiteSpace(character)) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

bool isBlank(std::string_view text) {
    return trimmingWhitespaceAndNewlines(text).empty();
}

bool canonicallyEqual(std::string_view first, std::string_view second) {
    // Identical bytes need no normalization, and they compare equal even when ICU's normalizer
    // cannot be had.
    if (first == second) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    const auto firstNormalized = normalizer->normalize(IcuString::fromUtf8(first), status);
    const auto secondNormalized = normalizer->normalize(IcuString::fromUtf8(second), status);
    return U_SUCCESS(status) && firstNormalized == secondNormalized;
}

std::string canonicallyComposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    const icu::UnicodeString source = IcuString::fromUtf8(text);
    // Text that is already composed is returned with its own bytes, without a conversion back from
    // UTF-16.
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // The check above may have left an error behind, and ICU calls do nothing when handed a failed
    // status, so it is cleared first.
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = normalizer->normalize(source, status);
    return U_SUCCESS(status) ? IcuString::toUtf8(composed) : std::string(text);
}

std::vector<std::string> sortedByScalarValues(std::vector<std::string> texts) {
    // Composing comes first, so that canonically equal texts become byte-equal: "é" and "e" +
    // U+0301 both turn into C3 A9, and one of them survives.
    for (std::string& text : texts) {
        text = canonicallyComposed(text);
    }
    // UTF-8 compared byte by byte orders by scalar value; UTF-16 units would not, beyond the basic plane.
    std::sort(texts.begin(), texts.end());
    // `std::unique` drops only neighbouring duplicates, so it relies on the sort just done.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

std::string lowercased(std::string_view text) {
    auto unicode = IcuString::fromUtf8(text);
    // A fixed locale keeps the result the same for every user; Turkish rules, for one, would turn
    // "I" into a dotless "ı".
    unicode.toLower(icu::Locale("en_US_POSIX"));
    return IcuString::toUtf8(unicode);
}

std::string caseFolded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString folded = folding->normalize(IcuString::fromUtf8(text), status);
        if (U_SUCCESS(status)) {
            return IcuString::toUtf8(folded);
        }
    }
    // Without ICU's data, ASCII letters alone.
    std::string result(text);
    // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so none falls between 'A' and 'Z'
    // and they pass through unchanged.
    for (char& character : result) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return result;
}

namespace {

// One collator for the process; ICU collators are safe to share once configured.
const icu::Collator& localizedStandardCollator() {
    // The static is initialized once, even with several threads calling, and the lambda finishes
    // configuring the collator before anyone can use it.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        // Secondary strength ignores case but still tells accents apart: "a" equals "A" and
        // differs from "á".
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return *collator;
}

} // namespace

std::weak_ordering localizedStandardCompare(std::string_view first, std::string_view second) {
    const icu::Collator& collator = localizedStandardCollator();
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator.compareUTF8(icu::StringPiece(first.data(), static_cast<std::int32_t>(first.size())),
                             icu::StringPiece(second.data(), static_cast<std::int32_t>(second.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) {
        return result == UCOL_LESS ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    // Reached when the collator finds the texts equal or fails. "Item" and "item" tie at secondary
    // strength, and the bytes then put "Item" first, as 0x49 is below 0x69.
    const auto tie = first <=> second;
    return tie < 0 ? std::weak_ordering::less : tie > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

std::string localizedStandardSortKey(std::string_view text) {
    const auto unicode = IcuString::fromUtf8(text);
    const icu::Collator& collator = localizedStandardCollator();
    // A first guess at the size: 64 bytes for a 10-byte text, 200 for a 100-byte one.
    std::string key(std::max<std::size_t>(64, text.size() * 2), '\0');
    auto length = collator.getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()),
                                      static_cast<std::int32_t>(key.size()));
    // `getSortKey` returns the size it needs even when the buffer is too small, so one more call
    // with exactly that size completes the key.
    if (length > static_cast<std::int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator.getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()),
                                     static_cast<std::int32_t>(key.size()));
    }
    // Cuts off the unused zero bytes, which would otherwise take part in comparing keys.
    key.resize(static_cast<std::size_t>(std::max(length, 0)));
    return key;
}

std::vector<DirectionalRun> visualRuns(std::u16string_view paragraph) {
    std::vector<DirectionalRun> runs;
    if (paragraph.empty()) {
        return runs;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps a pointer to the paragraph's characters instead of copying them, so this object
    // must not outlive `paragraph`; here it is closed on return.
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    // The default level: the first strong letter decides, left to right without one.
    ubidi_setPara(bidi.get(), paragraph.data(), static_cast<std::int32_t>(paragraph.size()), UBIDI_DEFAULT_LTR, nullptr,
                  &status);
    const std::int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
    // Also catches a failed `ubidi_setPara`, whose status is still set. The whole paragraph then
    // counts as one left-to-right run, so no text is lost.
    if (U_FAILURE(status)) {
        return {{0, paragraph.size(), false}};
    }
    for (std::int32_t index = 0; index < count; ++index) {
        std::int32_t start = 0;
        std::int32_t length = 0;
        // `index` counts from the left on screen, while `start` is an offset in the stored text.
        // Three Hebrew letters, a space and "abc" give {4, 3, false} and then {0, 4, true}.
        const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), index, &start, &length);
        runs.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(length), direction == UBIDI_RTL});
    }
    return runs;
}

std::string isolated(std::string_view inserted) {
    // The closing U+2069 is needed: without it the isolate would reach on to the end of the
    // paragraph.
    return "\u2068" + std::string(inserted) + "\u2069";
}

} // namespace Text
