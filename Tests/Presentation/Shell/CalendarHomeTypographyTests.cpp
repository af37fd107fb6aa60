#include "Presentation/Shell/CalendarHomeTypography.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Typography = CalendarHomeTypography;
using Family = Typography::Family;
using Weight = Typography::Weight;

TEST(CalendarHomeTypographyTests, RegistersTheFacesOfTheResourceFolderOnce) {
    const auto& registration = Typography::registeredFonts();
    EXPECT_EQ(registration.fontFolder.filename(), "CalendarFonts");
    EXPECT_EQ(registration.fontFolder.parent_path().filename(), "Morrowleaf_MorrowleafKit.bundle");

    const std::vector<std::string> names = {
        "CalendarManrope-Regular",     "CalendarManrope-Medium",     "CalendarManrope-SemiBold",
        "CalendarManrope-Bold",        "CalendarNotoSansSC-Regular", "CalendarNotoSansSC-Medium",
        "CalendarNotoSansSC-SemiBold", "CalendarNotoSansSC-Bold",    "CalendarInter-Regular",
        "CalendarInter-Medium",        "CalendarInter-SemiBold",     "CalendarInter-Bold"};
    ASSERT_EQ(registration.faces.size(), names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto& face = registration.faces[index];
        SCOPED_TRACE(face.name);
        EXPECT_EQ(face.name, names[index]);
        EXPECT_EQ(face.file, registration.fontFolder / (names[index] + ".ttf"));
        ASSERT_TRUE(face.isRegistered());
        EXPECT_TRUE(face.families.contains(face.family));
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(face.fontID), face.families);
    }
    EXPECT_EQ(registration.faces[2].family, "Manrope");
    EXPECT_EQ(registration.faces[2].weight, QFont::DemiBold);
    EXPECT_EQ(registration.faces[6].family, "Noto Sans CJK SC");
    EXPECT_EQ(registration.faces[6].weight, QFont::Medium); // Noto Sans CJK has no semibold
    EXPECT_EQ(Typography::systemFontFamily(), "Inter");

    // Later reads, from any thread, return what the first one registered and register nothing more.
    const Typography::Registration* fromWorker = nullptr;
    QThread* worker = QThread::create([&] { fromWorker = &Typography::registeredFonts(); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(fromWorker, &registration);
    EXPECT_EQ(&Typography::registeredFonts(), &registration);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(registration.faces.back().fontID + 1).isEmpty());
}

TEST(CalendarHomeTypographyTests, FacesResolveToTheirFamilyAndWeight) {
    struct Case {
        Family family;
        Weight weight;
        QString resolvedFamily;
        int resolvedWeight;
    };
    for (const auto& [family, weight, resolvedFamily, resolvedWeight] : std::vector<Case>{
             {Family::manrope, Weight::regular, "Manrope", QFont::Normal},
             {Family::manrope, Weight::semibold, "Manrope", QFont::DemiBold},
             {Family::manrope, Weight::bold, "Manrope", QFont::Bold},
             {Family::notoSansSC, Weight::medium, "Noto Sans CJK SC", QFont::Medium},
             {Family::notoSansSC, Weight::semibold, "Noto Sans CJK SC", QFont::Medium},
             {Family::notoSansSC, Weight::bold, "Noto Sans CJK SC", QFont::Bold},
             // The system font's stand-in carries a true semibold and medium.
             {Family::inter, Weight::regular, "Inter", QFont::Normal},
             {Family::inter, Weight::medium, "Inter", QFont::Medium},
             {Family::inter, Weight::semibold, "Inter", QFont::DemiBold},
             {Family::inter, Weight::bold, "Inter", QFont::Bold},
         }) {
        const QFontInfo info(Typography::font(family, weight, 20));
        SCOPED_TRACE(Typography::faceName(family, weight));
        EXPECT_EQ(info.family(), resolvedFamily);
        EXPECT_EQ(info.weight(), resolvedWeight);
    }
}

// The faces of a styled text's runs, as "family:text" pieces.
std::vector<std::string> faces(const Typography::StyledText& text) {
    std::vector<std::string> pieces;
    for (const auto& run : text) {
        pieces.push_back(run.font.families().value(0).toStdString() + ":" + run.text.toStdString());
    }
    return pieces;
}

TEST(CalendarHomeTypographyTests, StyledTextSetsEveryNonASCIICharacterInNotoSansSC) {
    using Pieces = std::vector<std::string>;
    EXPECT_TRUE(Typography::text("", 14, Weight::regular).empty());
    EXPECT_EQ(faces(Typography::text("Today", 14, Weight::regular)), Pieces({"Manrope:Today"}));
    EXPECT_EQ(faces(Typography::text("Previous month", 14, Weight::regular)), Pieces({"Manrope:Previous month"}));
    EXPECT_EQ(faces(Typography::text("3月", 14, Weight::regular)), Pieces({"Manrope:3", "Noto Sans CJK SC:月"}));
    // A precomposed accent and a combining one: the whole character, base letter included, changes face.
    EXPECT_EQ(faces(Typography::text("caf\u00e9", 14, Weight::regular)), Pieces({"Manrope:caf", "Noto Sans CJK SC:é"}));
    EXPECT_EQ(faces(Typography::text("cafe\u0301!", 14, Weight::regular)),
              Pieces({"Manrope:caf", "Noto Sans CJK SC:e\u0301", "Manrope:!"}));
    EXPECT_EQ(faces(Typography::text("\U0001F3C3 run", 14, Weight::regular)),
              Pieces({"Noto Sans CJK SC:\U0001F3C3", "Manrope: run"}));

    const auto mixed = Typography::text("3月", 24, Weight::bold);
    ASSERT_EQ(mixed.size(), 2u);
    for (const auto& run : mixed) {
        EXPECT_EQ(run.font.weight(), QFont::Bold);
        EXPECT_EQ(QFontInfo(run.font).pixelSize(), 24);
    }
}

// The glyphs a text is drawn with, whatever faces the text falls back to; 0 is a face's empty box.
std::vector<quint32> glyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    std::vector<quint32> indexes;
    for (const QGlyphRun& run : line.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

// The weekday names ICU writes for these locales show in faces that hold their letters: the installed fonts cover
// their scripts, and a script whose letters a face must order and join is never asked of a face without the tables
// for it (Qt would say so on standard error, which fails the test).
TEST(CalendarHomeTypographyTests, WeekdayNamesOfLocalesInManyScriptsShowInFacesThatHoldThem) {
    for (const char* locale : {"hi_IN", "mr_IN", "ne_NP", "bn_BD", "pa_IN", "gu_IN", "or_IN", "ta_IN", "te_IN", "kn_IN",
                               "ml_IN", "si_LK", "km_KH", "th_TH", "lo_LA", "my_MM", "ar_EG", "fa_IR", "he_IL", "am_ET",
                               "ka_GE", "hy_AM", "el_GR", "ru_RU", "ja_JP", "ko_KR", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(locale);
        const CalendarMonthPresentation month(Calendar("gregorian", locale, "UTC", 1),
                                              Calendar::gregorian("en_US", "UTC", 1));
        ASSERT_EQ(month.weekdayLabels().size(), 7u);
        for (const std::string& name : month.weekdayLabels()) {
            for (const auto& run : Typography::text(name, 13, Weight::medium)) {
                const std::vector<quint32> drawn = glyphs(run.text, run.font);
                EXPECT_FALSE(drawn.empty()) << name;
                EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0U), 0)
                    << name << " in " << run.font.family().toStdString();
            }
        }
    }
}

// A text in several scripts whose letters a face must order and join by tables of its own, each with Latin letters,
// digits or none beside it: in the family shapingFamily gives, every script's run shows in a face that holds its
// letters, and Qt asks no face for a script it cannot shape (it would say so on standard error, which fails the test).
TEST(CalendarHomeTypographyTests, ATextInSeveralScriptsThatNeedFacesOfTheirOwnShowsEachInAFaceThatHoldsIt) {
    for (const char* text :
         {"\u092F\u094B\u0917 \u0CAF\u0CCB\u0C97", "\u0BAF\u0BCB\u0B95\u0BBE \u09AF\u09CB\u0997",
          "Run 10 \u0926\u094C\u0921\u093C \u0C93\u0C9F!", "\u179A\u178F\u17CB \u0DC1\u0DCA\u200D\u0DBB\u0DD3"}) {
        SCOPED_TRACE(text);
        const QString string = QString::fromUtf8(text);
        QFont font = Typography::font(Family::inter, Weight::medium, 16);
        font.setFamilies({Typography::shapingFamily(string, font.family())});
        const std::vector<quint32> drawn = glyphs(string, font);
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0U), 0) << font.family().toStdString();
    }
}

} // namespace
