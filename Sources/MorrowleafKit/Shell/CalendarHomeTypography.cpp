#include "Shell/CalendarHomeTypography.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <system_error>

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
        const QFont& characterFont = isASCII ? latin : other;
        if (!runs.empty() && runs.back().font == characterFont) {
            runs.back().text += character;
        } else {
            runs.push_back({character, characterFont});
        }
        start = end;
    }
    return runs;
}
