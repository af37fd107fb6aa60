#include "Application/FontWarnings.h"
#include "Application/PointerProgramTest.h"
#include "Application/ProgramRun.h"
#include "Core/ApplicationConfiguration.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The built program started in a locale whose script the interface's faces cannot shape (its weekday names in
// Devanagari, Tamil, Bengali, Khmer): it draws its first frame, ends well, and says nothing of fonts on standard error.
TEST(LocaleTextTests, AStartInALocaleOfAnotherScriptSaysNothingOfFontsOnStandardError) {
    for (const char* locale : {"hi_IN", "ta_IN", "bn_BD", "km_KH"}) {
        SCOPED_TRACE(locale);
        QTemporaryDir folder;
        ApplicationConfiguration configuration;
        configuration.today = CalendarDate::make(2026, 9, 14);
        configuration.localeIdentifier = locale;
        configuration.calendarIdentifier = ApplicationCalendarIdentifier::gregorian;
        configuration.firstWeekday = 1;
        configuration.timeZoneIdentifier = "Asia/Kolkata";
        configuration.storeURL = (folder.path() + QStringLiteral("/store/Morrowleaf.store")).toStdString();
        configuration.outputDirectory = (folder.path() + QStringLiteral("/output")).toStdString();
        const QString path = folder.filePath(QStringLiteral("configuration.json"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(nlohmann::json(configuration).dump()));
        }
        ProgramRun program(folder.path());
        program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"), path);
        program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        FontWarnings::nameCategories(program.environment());
        const ProgramRun::Result result = program.run();
        ASSERT_TRUE(result.finished) << result.account();
        EXPECT_EQ(result.exitCode, 0) << result.account();
        EXPECT_TRUE(result.standardOutput.contains(QLatin1String("first-frame ")))
            << result.standardOutput.toStdString();
        EXPECT_EQ(FontWarnings::in(result.standardError), QStringList()) << result.standardError.toStdString();
    }
}

// A person names an activity in the built program on a display, in Devanagari, Tamil and Bengali in turn, then in two
// scripts at once (Devanagari and Kannada, Tamil and Bengali): each name typed key by key, over the last, then cut and
// pasted back whole, and the last one then read in the tooltip of its row's delete button. The field and the tooltip
// lay every text out in faces that can shape each of its scripts, and nothing of fonts reaches standard error.
using TypedNameTest = PointerProgramTest;

TEST_F(TypedNameTest, NamesTypedAndPastedInScriptsOfTheirOwnOrTwoAtOnceSayNothingOfFontsOnStandardError) {
    keepsStandardError = true;
    const auto config = seededConfiguration(0);
    ASSERT_NO_FATAL_FAILURE(launch(config));
    const QStringList names{QStringLiteral("योग अभ्यास"), QStringLiteral("யோகா பயிற்சி"), QStringLiteral("যোগ ব্যায়াম"),
                            QStringLiteral("योग ಯೋಗ ಅಭ್ಯಾಸ"), QStringLiteral("யோகா যোগ ব্যায়াম")};
    ASSERT_NO_FATAL_FAILURE(openActivities(false));
    desktop().click(onScreen(listPlaces(0).addButton.center()));
    desktop().addKeys(names.join(QString()));
    for (const QString& name : names) {
        desktop().key(QStringLiteral("ctrl+a"));
        desktop().type(name);
        desktop().key(QStringLiteral("ctrl+a"));
        desktop().key(QStringLiteral("ctrl+x"));
        desktop().key(QStringLiteral("ctrl+v"));
    }
    desktop().key(QStringLiteral("Return"));
    const std::vector<std::string> saved{names.back().toStdString()};
    EXPECT_TRUE(runEventLoopUntil([&] {
        return program().state() != QProcess::Running || storedOrder(config.storeURL) == saved;
    })) << "the name never reached the store: "
        << programAccount();
    EXPECT_EQ(storedOrder(config.storeURL), saved);

    // The name in the tooltip of its row's delete button, the pointer at rest on it.
    mirrorRuntime().select(PrimaryPage::activity);
    mirrorRuntime().beginActivityPresetCreation();
    mirrorRuntime().updateActivityPresetEditName(names.back().toStdString());
    mirrorRuntime().submitActivityPresetEdit();
    const ListPlaces places = listPlaces(0);
    ASSERT_EQ(places.rows.size(), 1u);
    const QPoint trash =
        onScreen(QPoint((places.deleteLeft + places.deleteRight) / 2, places.rows.front().center().y()));
    desktop().moveTo(trash);
    // The tooltip's pale yellow, beneath the pointer.
    const auto isTip = [](QRgb pixel) { return qRed(pixel) > 250 && qGreen(pixel) > 250 && qBlue(pixel) < 235; };
    EXPECT_TRUE(desktop().waitForPicture(
        [&](const QImage& picture) {
            int tip = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    tip += isTip(picture.pixel(x, y)) ? 1 : 0;
                }
            }
            return tip > 500;
        },
        QRect(trash - QPoint(100, 0), QSize(400, 80))))
        << "no tooltip showed";
    EXPECT_EQ(FontWarnings::in(standardError()), QStringList()) << standardError().toStdString();
}

} // namespace
