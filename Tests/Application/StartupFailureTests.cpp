#include "Application/ProgramRun.h"
#include "ApplicationBootstrap.h"
#include "Support/ListeningSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// The configuration's text padded with spaces in an extra key to `size` bytes.
QByteArray paddedTo(nlohmann::json json, std::size_t size) {
    json["padding"] = "";
    const std::size_t bare = json.dump().size();
    json["padding"] = std::string(size - bare, ' ');
    return QByteArray::fromStdString(json.dump());
}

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

    // The valid configuration with another today.
    QString withToday(const char* today) {
        auto json = validConfiguration(m_folder.path());
        json["today"] = nlohmann::json::parse(today);
        static int count = 0;
        return write(QStringLiteral("today-%1.json").arg(++count), QByteArray::fromStdString(json.dump()));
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
        // Read whole, these would hang start-up or exhaust memory.
        {"a FIFO",
         [&] {
             const QString path = m_folder.filePath(QStringLiteral("configuration.fifo"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         }},
        {"an endless device", [] { return QStringLiteral("/dev/zero"); }},
        {"a file one byte over the size bound",
         [&] {
             const QByteArray text =
                 paddedTo(validConfiguration(m_folder.path()), ApplicationConfiguration::maximumFileSize + 1);
             EXPECT_EQ(static_cast<std::uintmax_t>(text.size()), ApplicationConfiguration::maximumFileSize + 1);
             return write(QStringLiteral("large.json"), text);
         }},
        // Days the configured calendar does not have: each would become an activity's first day.
        {"a thirteenth month",
         [&] { return withToday(R"({"year": 2026, "month": 13, "day": 1, "isLeapMonth": false})"); }},
        {"30 February", [&] { return withToday(R"({"year": 2026, "month": 2, "day": 30, "isLeapMonth": false})"); }},
        {"a Gregorian leap month",
         [&] { return withToday(R"({"year": 2026, "month": 3, "day": 10, "isLeapMonth": true})"); }},
        {"a day 0", [&] { return withToday(R"({"year": 2026, "month": 3, "day": 0, "isLeapMonth": false})"); }},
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

// A device, a FIFO, a socket or a folder at the store's path is no store: start-up ends before anything opens it (the
// hand-over's lock included), with a message naming the path and what it is, and nothing is written there or made
// beside it. A plain start and a start with a configuration file reach the store by different roads.
TEST_F(StartupFailureTest, WhatIsNoRegularFileAtTheStoresPathIsRefusedUntouched) {
    struct Case {
        const char* kind;
        std::function<bool(const std::string&)> make;
    };
    ListeningSocket listening;
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a socket", [&listening](const std::string& path) { return listening.listenAt(path); }},
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
        // The null device's numbers: nothing is lost if it is written to after all.
        {"a character device",
         [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
        // A number set aside for local use, which no driver serves here: opening it finds no disk to harm.
        {"a block device",
         [](const std::string& path) { return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0; }},
    };
    for (const bool configured : {false, true}) {
        for (const Case& item : cases) {
            SCOPED_TRACE(std::string(configured ? "configured, " : "plain, ") + item.kind);
            QTemporaryDir home;
            ProgramRun program(home.path());
            const std::filesystem::path store = program.storeLocation();
            std::filesystem::create_directories(store.parent_path());
            if (!item.make(store.string())) {
                // Only a device may be out of the test's reach (making one takes the privilege to).
                EXPECT_EQ(errno, EPERM) << item.kind << ": " << std::strerror(errno);
                std::printf("Not tried: this system does not let the test make %s\n", item.kind);
                continue;
            }
            struct stat before {};
            ASSERT_EQ(::lstat(store.c_str(), &before), 0);
            if (configured) {
                auto json = validConfiguration(home.path());
                json["storeURL"] = store.string();
                program.environment().insert(
                    QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                    write(QStringLiteral("store-kind.json"), QByteArray::fromStdString(json.dump())));
                program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
            }

            const ProgramRun::Result result = program.run();
            EXPECT_TRUE(result.finished);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_TRUE(result.standardError.contains(
                QStringLiteral("Unable to start Quillory: Opening the store at ") +
                QString::fromStdString(store.string()) + QStringLiteral(" failed: it is ") + QLatin1String(item.kind)))
                << result.standardError.toStdString();
            struct stat after {};
            ASSERT_EQ(::lstat(store.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            std::vector<std::string> beside;
            for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) {
                beside.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(beside, std::vector<std::string>{store.filename().string()});
            if (S_ISDIR(before.st_mode)) {
                EXPECT_TRUE(std::filesystem::is_empty(store));
            }
            listening.close();
        }
    }
}

// Configurations that once crashed start-up or were taken wrongly, and must start: any text is a locale (one ICU cannot
// make falls back to its root locale), and a real day of another calendar is a day.
TEST_F(StartupFailureTest, ConfigurationsAtTheEdgeStartAndShowTheirWindow) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    };
    const Case cases[] = {
        {"a twelve-letter language", [](nlohmann::json& json) { json["localeIdentifier"] = "abcdefghijkl"; }},
        {"a very long locale", [](nlohmann::json& json) { json["localeIdentifier"] = std::string(500, 'q'); }},
        {"a locale of punctuation", [](nlohmann::json& json) { json["localeIdentifier"] = "@=;;==_-"; }},
        {"a bogus locale in the Chinese calendar",
         [](nlohmann::json& json) {
             json["localeIdentifier"] = "abcdefghijklmnop_XX";
             json["calendarIdentifier"] = "chinese";
             json["today"] = {{"era", 78}, {"year", 43}, {"month", 1}, {"day", 21}, {"isLeapMonth", false}};
         }},
        {"a day of the Hebrew calendar",
         [](nlohmann::json& json) {
             json["calendarIdentifier"] = "hebrew";
             json["today"] = {{"year", 5786}, {"month", 1}, {"day", 10}, {"isLeapMonth", false}};
         }},
        // Padded below to the size bound exactly, which is still allowed.
        {"a file of exactly the size bound", [](nlohmann::json& json) { json["padding"] = ""; }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto json = validConfiguration(m_folder.path());
        item.change(json);
        const QByteArray text = json.contains("padding") ? paddedTo(json, ApplicationConfiguration::maximumFileSize)
                                                         : QByteArray::fromStdString(json.dump());
        const ProgramRun::Result result = runWithConfiguration(write(QStringLiteral("edge.json"), text));
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        EXPECT_TRUE(result.standardOutput.contains(QStringLiteral("first-frame")));
    }
}

} // namespace
