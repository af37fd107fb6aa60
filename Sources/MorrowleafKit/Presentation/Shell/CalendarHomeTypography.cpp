#include "Presentation/Shell/CalendarHomeTypography.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view resourceBundleName = "Morrowleaf_MorrowleafKit.bundle";
constexpr std::string_view fontFolderName = "CalendarFonts";

// The family and weight that pick each face out of its file. Noto Sans CJK has no semibold: its
// semibold file is the medium face, so the weight asked for is medium too.
struct FaceSource {
    CalendarHomeTypography::Family family;
    CalendarHomeTypography::Weight weight;
    const char* fontFamily;
    QFont::Weight fontWeight;
};

using Family = CalendarHomeTypography::Family;
using Weight = CalendarHomeTypography::Weight;

constexpr std::array<FaceSource, 12> faceSources = {{
    {Family::manrope, Weight::regular, "Manrope", QFont::Normal},
    {Family::manrope, Weight::medium, "Manrope", QFont::Medium},
    {Family::manrope, Weight::semibold, "Manrope", QFont::DemiBold},
    {Family::manrope, Weight::bold, "Manrope", QFont::Bold},
    {Family::notoSansSC, Weight::regular, "Noto Sans CJK SC", QFont::Normal},
    {Family::notoSansSC, Weight::medium, "Noto Sans CJK SC", QFont::Medium},
    {Family::notoSansSC, Weight::semibold, "Noto Sans CJK SC", QFont::Medium},
    {Family::notoSansSC, Weight::bold, "Noto Sans CJK SC", QFont::Bold},
    {Family::inter, Weight::regular, "Inter", QFont::Normal},
    {Family::inter, Weight::medium, "Inter", QFont::Medium},
    {Family::inter, Weight::semibold, "Inter", QFont::DemiBold},
    {Family::inter, Weight::bold, "Inter", QFont::Bold},
}};

std::size_t faceIndex(Family family, Weight weight) {
    return 4 * static_cast<std::size_t>(family) + static_cast<std::size_t>(weight);
}

// A family no installed face has: Qt then takes, for each script's run of a text, the face the system gives that
// script, and asks no face to shape a script it has no tables for.
constexpr const char* perScriptFamily = "Morrowleaf Per-Script Faces";

// The scripts Qt shapes only with a face that carries OpenType tables for them, as the font database names their
// writing systems.
std::optional<QFontDatabase::WritingSystem> shapedWritingSystem(QChar::Script script) {
    switch (script) {
    case QChar::Script_Syriac:
        return QFontDatabase::Syriac;
    case QChar::Script_Thaana:
        return QFontDatabase::Thaana;
    case QChar::Script_Devanagari:
        return QFontDatabase::Devanagari;
    case QChar::Script_Bengali:
        return QFontDatabase::Bengali;
    case QChar::Script_Gurmukhi:
        return QFontDatabase::Gurmukhi;
    case QChar::Script_Gujarati:
        return QFontDatabase::Gujarati;
    case QChar::Script_Oriya:
        return QFontDatabase::Oriya;
    case QChar::Script_Tamil:
        return QFontDatabase::Tamil;
    case QChar::Script_Telugu:
        return QFontDatabase::Telugu;
    case QChar::Script_Kannada:
        return QFontDatabase::Kannada;
    case QChar::Script_Malayalam:
        return QFontDatabase::Malayalam;
    case QChar::Script_Sinhala:
        return QFontDatabase::Sinhala;
    case QChar::Script_Khmer:
        return QFontDatabase::Khmer;
    case QChar::Script_Nko:
        return QFontDatabase::Nko;
    default:
        return std::nullopt;
    }
}

// Whether the face of `family` itself, without falling back to others, has a glyph for `scalar`. Asked of the face as
// loaded for any script: loading it for the letter's own script would be asking it to shape that script.
bool holds(const QString& family, char32_t scalar) {
    QFont font;
    font.setFamilies({family});
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont face = QRawFont::fromFont(font, QFontDatabase::Any);
    return face.isValid() && face.familyName() == family && face.supportsCharacter(scalar);
}

// The family for text of `system`, whose letter `scalar` is, in place of `family`: `family` when it holds the
// letter, else an installed family that does, among those the font database lists for the writing system or, when
// it lists none (it misses some), among all: Noto Sans first, then any sans, then any. `family` when none does.
QString familyForWritingSystem(const QString& family, QFontDatabase::WritingSystem system, char32_t scalar) {
    // The font database answers from behind a lock of its own; the answers are kept, as fonts come with packages.
    static std::mutex mutex;
    static std::map<std::pair<QString, QFontDatabase::WritingSystem>, QString> chosen;
    const std::lock_guard lock(mutex);
    const auto key = std::pair(family, system);
    if (const auto found = chosen.find(key); found != chosen.end()) {
        return found->second;
    }
    QString result = family;
    if (!holds(family, scalar)) {
        QStringList candidates = QFontDatabase::families(system);
        if (candidates.isEmpty()) {
            candidates = QFontDatabase::families();
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const QString& left, const QString& right) {
            const auto rank = [](const QString& name) {
                return name.startsWith(QLatin1String("Noto Sans")) ? 0 : name.contains(QLatin1String("Sans")) ? 1 : 2;
            };
            return rank(left) < rank(right);
        });
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [scalar](const QString& candidate) { return holds(candidate, scalar); });
        if (found != candidates.end()) {
            result = *found;
        }
    }
    chosen.emplace(key, result);
    return result;
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

CalendarHomeTypography::Registration registerFonts() {
    CalendarHomeTypography::Registration registration;
    registration.fontFolder = CalendarHomeTypography::fontFolder();
    for (const auto& source : faceSources) {
        CalendarHomeTypography::RegisteredFace face;
        face.name = CalendarHomeTypography::faceName(source.family, source.weight);
        face.family = QString::fromLatin1(source.fontFamily);
        face.weight = source.fontWeight;
        if (!registration.fontFolder.empty()) {
            face.file = registration.fontFolder / (face.name + ".ttf");
            std::error_code error;
            if (std::filesystem::is_regular_file(face.file, error)) {
                face.fontID = QFontDatabase::addApplicationFont(QString::fromStdString(face.file.string()));
                if (face.fontID >= 0) {
                    face.families = QFontDatabase::applicationFontFamilies(face.fontID);
                }
            }
        }
        registration.faces.push_back(std::move(face));
    }
    return registration;
}

} // namespace

std::string_view CalendarHomeTypography::faceSuffix(Weight weight) {
    switch (weight) {
    case Weight::regular:
        return "Regular";
    case Weight::medium:
        return "Medium";
    case Weight::semibold:
        return "SemiBold";
    case Weight::bold:
        return "Bold";
    }
    return "Regular";
}

std::string_view CalendarHomeTypography::familyName(Family family) {
    switch (family) {
    case Family::manrope:
        return "CalendarManrope";
    case Family::notoSansSC:
        return "CalendarNotoSansSC";
    case Family::inter:
        return "CalendarInter";
    }
    return "CalendarManrope";
}

QString CalendarHomeTypography::systemFontFamily() {
    const auto& faces = registeredFonts().faces;
    const auto first = faces.begin() + static_cast<std::ptrdiff_t>(faceIndex(Family::inter, Weight::regular));
    return std::any_of(first, first + 4, [](const RegisteredFace& face) { return face.isRegistered(); }) ? first->family
                                                                                                         : QString();
}

std::string CalendarHomeTypography::faceName(Family family, Weight weight) {
    return std::string(familyName(family)) + "-" + std::string(faceSuffix(weight));
}

std::filesystem::path CalendarHomeTypography::fontFolder() {
    if (QCoreApplication::instance() != nullptr) {
        const std::filesystem::path besideProgram =
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / resourceBundleName /
            fontFolderName;
        if (isDirectory(besideProgram)) {
            return besideProgram;
        }
    }
#ifdef MORROWLEAF_RESOURCE_BUNDLE_BUILD_PATH
    const std::filesystem::path inBuild = std::filesystem::path(MORROWLEAF_RESOURCE_BUNDLE_BUILD_PATH) / fontFolderName;
    if (isDirectory(inBuild)) {
        return inBuild;
    }
#endif
    return {};
}

const CalendarHomeTypography::Registration& CalendarHomeTypography::registeredFonts() {
    // A function-local static is initialised once, and other threads wait for it.
    static const Registration registration = registerFonts();
    return registration;
}

QFont CalendarHomeTypography::font(Family family, Weight weight, double size, double dotsPerInch) {
    const auto& face = registeredFonts().faces[faceIndex(family, weight)];
    QFont font;
    font.setFamilies({face.family});
    font.setWeight(face.weight);
    font.setStyle(QFont::StyleNormal);
    font.setPointSizeF(size * 72.0 / (dotsPerInch > 0 ? dotsPerInch : 72.0));
    return font;
}

QString CalendarHomeTypography::shapingFamily(const QString& text, const QString& family) {
    std::optional<QString> chosen;
    for (const char32_t scalar : text.toUcs4()) {
        if (const auto system = shapedWritingSystem(QChar::script(scalar))) {
            const QString forSystem = familyForWritingSystem(family, *system, scalar);
            if (chosen && *chosen != forSystem) {
                return QString::fromLatin1(perScriptFamily);
            }
            chosen = forSystem;
        }
    }
    return chosen.value_or(family);
}

double CalendarHomeTypography::screenDotsPerInch() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return screen->logicalDotsPerInchY();
        }
    }
    return 96;
}

CalendarHomeTypography::StyledText CalendarHomeTypography::text(std::string_view text, double size, Weight weight) {
    registeredFonts();
    const double dotsPerInch = screenDotsPerInch();
    const QFont latin = font(Family::manrope, weight, size, dotsPerInch);
    const QFont other = font(Family::notoSansSC, weight, size, dotsPerInch);

    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    StyledText runs;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, string);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1 && end > start; end = characters.toNextBoundary()) {
        const QString character = string.mid(start, end - start);
        bool isASCII = true;
        for (const char32_t scalar : character.toUcs4()) {
            isASCII = isASCII && scalar < 128;
        }
        QFont characterFont = isASCII ? latin : other;
        if (!isASCII) {
            if (const QString family = shapingFamily(character, other.family()); family != other.family()) {
                characterFont.setFamilies({family});
            }
        }
        if (!runs.empty() && runs.back().font == characterFont) {
            runs.back().text += character;
        } else {
            runs.push_back({character, characterFont});
        }
        start = end;
    }
    return runs;
}
