#include "Application/ProgramRun.h"
#include "ApplicationBootstrap.h"

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A configuration file that starts, for the cases to break one thing each.
nlohmann::json validConfiguration(const QString& folder) {
    ApplicationConfiguration configuration;
    configuration.today = CalendarDate::make(2026, 9, 14);
    configuration.localeIdentifier = "en_US";
    configuration.calendarIdentifier = ApplicationCalendarIdentifier::gregorian;
    configuration.firstWeekday = 1;
    configuration.timeZoneIdentifier = "America/New_York";
    configuration.storeURL = (folder + QStringLiteral("/store/Morrowleaf.store")).toStdString();
    configuration.outputDirectory = (folder + QStringLiteral("/output")).toStdString();
    return configuration;
}

class StartupFailureTest : public testing::Test {
protected:
    QTemporaryDir m_folder;

    QString write(const QString& name, const QByteArray& contents) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    ProgramRun::Result runWithConfiguration(const QString& path) {
        ProgramRun program(m_folder.path());
        program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"), path);
        program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        return program.run();
    }
};

TEST_F(StartupFailureTest, AnUnusableConfigurationOrStoreEndsStartUpWithTheMessageAndNoWindow) {
    const QByteArray notAStore = "This is a shopping list, not a store.\n";
    write(QStringLiteral("list.store"), notAStore);

    struct Case {
        const char* name;
        std::function<QString()> configuration;
    };
    const Case cases[] = {
        {"no such file", [&] { return m_folder.filePath(QStringLiteral("missing.json")); }},
        {"not JSON", [&] { return write(QStringLiteral("broken.json"), "{\"today\": "); }},
        {"a key of the wrong type",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["firstWeekday"] = "Monday";
             return write(QStringLiteral("type.json"), QByteArray::fromStdString(json.dump()));
         }},
        {"an unknown calendar",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["calendarIdentifier"] = "martian";
             return write(QStringLiteral("calendar.json"), QByteArray::fromStdString(json.dump()));
         }},
        {"a file that is not a store",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["storeURL"] = m_folder.filePath(QStringLiteral("list.store")).toStdString();
             return write(QStringLiteral("store.json"), QByteArray::fromStdString(json.dump()));
         }},
    };
    for (const Case& item : cases) {
        const ProgramRun::Result result = runWithConfiguration(item.configuration());
        EXPECT_TRUE(result.finished) << item.name;
        EXPECT_NE(result.exitCode, 0) << item.name;
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("Unable to start Quillory: ")))
            << item.name << ": " << result.standardError.toStdString();
        // No window: the first frame never came.
        EXPECT_FALSE(result.standardOutput.contains(QStringLiteral("first-frame"))) << item.name;
    }
    QFile list(m_folder.filePath(QStringLiteral("list.store")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), notAStore) << "a file that is not a store is never overwritten";

    // The same configuration, whole, starts and shows its window.
    const ProgramRun::Result started = runWithConfiguration(
        write(QStringLiteral("valid.json"), QByteArray::fromStdString(validConfiguration(m_folder.path()).dump())));
    EXPECT_EQ(started.exitCode, 0) << started.standardError.toStdString();
    EXPECT_TRUE(started.standardOutput.contains(QStringLiteral("first-frame")));
}

} // namespace
