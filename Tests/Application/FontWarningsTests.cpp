/*
 * Feeds the filter sample lines one at a time, then a text of several lines, to pin down both what
 * is matched and how the text is split.
 */
#include "Application/FontWarnings.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// What counts as a word on fonts in the program's standard error, as Qt, its platform plugin and fontconfig write
// them, and what does not.
TEST(FontWarningsTests, EveryLineOnFontsOrShapingCountsAndNothingElse) {
    struct Case {
        const char* line;
        bool counts;
    };
    // Lines without a category prefix must match by word alone. "description" holds the letters of
    // "script" but has no word boundary before them, so it does not count.
    const Case cases[] = {
        {R"([default]   OpenType support missing for "Noto Sans Devanagari", script 18)", true},
        {R"(  OpenType support missing for "Inter", script 11)", true},
        {"[qt.text.font.db] QFontDatabase: Cannot find font directory /usr/lib/fonts", true},
        {"[qt.qpa.fonts] Populating font family aliases took 120 ms", true},
        {"[default] QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0", true},
        {"[default] QRawFont::fromFont: no engine", true},
        {R"(Fontconfig warning: "/etc/fonts/conf.d/90-synthetic.conf", line 5: unknown element "blank")", true},
        {"[default] no glyph for U+0C93", true},
        {"[default] HarfBuzz: shaping failed", true},
        {"[default] QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
        {"[qt.qpa.xcb] QXcbConnection: XCB error: 3 (BadWindow), sequence: 1234", false},
        {"[default] The description of the window was read", false},
        {"first-frame /tmp/first-frame.png", false},
    };
    for (const Case& item : cases) {
        // No sample holds a line break, so the result has one entry or none.
        EXPECT_EQ(FontWarnings::in(QString::fromUtf8(item.line)).size(), item.counts ? 1 : 0) << item.line;
    }
    // Three lines and a final line break: only the middle one is returned, with its inner run of
    // spaces kept.
    const QString mixed =
        QStringLiteral("[qt.qpa.xcb] a\n[default]   OpenType support missing for \"X\", script 18\nb\n");
    EXPECT_EQ(FontWarnings::in(mixed),
              QStringList{QStringLiteral("[default]   OpenType support missing for \"X\", script 18")});
}

} // namespace
