#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The application's font families, registered from the resource bundle, and the rule that sets text in its own
// two: ASCII in Manrope, every other character in Noto Sans SC. The third, Inter, stands in for the platform's
// system font.
class CalendarHomeTypography {
public:
    enum class Weight { regular, medium, semibold, bold };
    enum class Family { manrope, notoSansSC, inter };

    // "Regular", "Medium", "SemiBold", "Bold".
    static std::string_view faceSuffix(Weight weight);
    // "CalendarManrope", "CalendarNotoSansSC" or "CalendarInter".
    static std::string_view familyName(Family family);
    // Family name, "-" and face suffix: the face's name and the stem of its file.
    static std::string faceName(Family family, Weight weight);

    // One face of the resource folder and what registering its file gave.
    struct RegisteredFace {
        std::string name;           // "CalendarManrope-Regular"
        std::filesystem::path file; // where the file was looked for
        int fontID = -1;            // the font database's id; -1 when the file is missing or was refused
        QStringList families;       // the families the file brought (a collection brings several)
        QString family;             // the family that selects this face, as the font database names it
        QFont::Weight weight = QFont::Normal;

        bool isRegistered() const { return fontID >= 0; }
    };

    struct Registration {
        std::filesystem::path fontFolder;  // empty when the resource bundle was found nowhere
        std::vector<RegisteredFace> faces; // Manrope, Noto Sans SC and Inter, each family from Regular to Bold
    };

    // Registers the faces for this process on first use, exactly once even when threads race;
    // later calls only return what the first one did. A missing file is skipped.
    static const Registration& registeredFonts();

    // The family that picks the system font's stand-in ("Inter"); empty when its files are missing, and the
    // application's default font stands in.
    static QString systemFontFamily();

    // The resource folder "CalendarFonts": beside the program, else where the build prepared it.
    static std::filesystem::path fontFolder();

    // The face at `size`, measured in the units of a device with `dotsPerInch` (72: one unit per point).
    // Registers the fonts first.
    static QFont font(Family family, Weight weight, double size, double dotsPerInch = 72);

    // A run of styled text and the font it is drawn in.
    struct StyledRun {
        QString text;
        QFont font;

        bool operator==(const StyledRun&) const = default;
    };
    using StyledText = std::vector<StyledRun>;

    // The text at a fixed size: characters whose scalars are all ASCII in Manrope, every other character
    // (a whole grapheme cluster) in Noto Sans SC, same weight and size; a character of a script that Noto Sans SC
    // cannot shape in the face that `shapingFamily` gives for it. Neighbouring characters of one face form one run.
    // Sizes are in the screen's logical pixels.
    static StyledText text(std::string_view text, double size, Weight weight);

    // The family to draw `text` in when it is meant for `family`: `family` itself, unless the text holds a script
    // whose letters the face must order and join by tables of its own (Devanagari, Bengali, Tamil, Sinhala, Khmer and
    // their kin) and the face of `family` lacks its letters; then an installed family whose face holds them (a Noto
    // Sans one first). A text holding several such scripts that no one of those families holds gets a family that
    // no face has, so that each script's run takes the face the system gives that script. Qt shapes those scripts
    // only in a face made for them: asked for another, it falls back with a warning for every face it tries, and a
    // font asks its first family for every run of the text.
    static QString shapingFamily(const QString& text, const QString& family);

private:
    static double screenDotsPerInch();
};
