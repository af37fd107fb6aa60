#include "Core/ApplicationConfiguration.h"
#include "Platform/Json.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <unicode/calendar.h>

namespace {

nlohmann::json requiredKeysOnly() {
    return nlohmann::json::parse(R"({
        "today": {"year": 2025, "month": 3, "day": 9, "isLeapMonth": false},
        "localeIdentifier": "en_US",
        "calendarIdentifier": "gregorian",
        "firstWeekday": 2,
        "timeZoneIdentifier": "Asia/Tokyo",
        "storeURL": "file:///tmp/quillory/Morrowleaf.store",
        "outputDirectory": "file:///tmp/quillory/output"
    })");
}

class ConfigurationFileTest : public testing::Test {
protected:
    std::filesystem::path write(const std::string& text) {
        const auto path = std::filesystem::path(m_folder.path().toStdString()) / "configuration.json";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    static ApplicationConfiguration load(const std::filesystem::path& path) {
        return ApplicationConfiguration::processConfiguration(
            {{std::string(AcceptanceProcessEnvironment::configurationPath), path.string()}});
    }

    QTemporaryDir m_folder;
};

TEST_F(ConfigurationFileTest, AFileWithOnlyTheRequiredKeysKeepsTodayFixedAndEverythingElseOff) {
    const auto configuration = load(write(requiredKeysOnly().dump()));

    EXPECT_EQ(configuration.today, CalendarDate::make(2025, 3, 9));
    EXPECT_EQ(configuration.localeIdentifier, "en_US");
    EXPECT_EQ(configuration.calendarIdentifier, ApplicationCalendarIdentifier::gregorian);
    EXPECT_EQ(configuration.firstWeekday, 2);
    EXPECT_EQ(configuration.timeZoneIdentifier, "Asia/Tokyo");
    EXPECT_EQ(configuration.storeURL, std::filesystem::path("/tmp/quillory/Morrowleaf.store"));
    EXPECT_EQ(configuration.outputDirectory, std::filesystem::path("/tmp/quillory/output"));
    EXPECT_FALSE(configuration.currentInstant);
    EXPECT_FALSE(configuration.reduceMotionOverride);
    EXPECT_FALSE(configuration.applicationMetadata);
    EXPECT_FALSE(configuration.milestoneTitlesEnabled);
    EXPECT_FALSE(configuration.productTelemetry);
    EXPECT_FALSE(configuration.productTelemetryAcceptanceTestingEnabled);
    EXPECT_FALSE(configuration.usesSystemToday);
    EXPECT_FALSE(configuration.legacyCalendarIdentifier);

    // Null reads as absent, and unknown keys are ignored.
    auto withNulls = requiredKeysOnly();
    for (const char* key :
         {"currentInstant", "reduceMotionOverride", "applicationMetadata", "milestoneTitlesEnabled", "productTelemetry",
          "productTelemetryAcceptanceTestingEnabled", "usesSystemToday", "legacyCalendarIdentifier"}) {
        withNulls[key] = nullptr;
    }
    withNulls["somethingNew"] = 1;
    EXPECT_EQ(load(write(withNulls.dump())), configuration);
}

TEST(ApplicationConfigurationTests, EncodingAndDecodingGiveAnEqualConfiguration) {
    ApplicationConfiguration full{
        .today = CalendarDate::make(42, 6, 1, 78, true),
        .currentInstant = Instant{781'234'567.25},
        .localeIdentifier = "zh_CN",
        .calendarIdentifier = ApplicationCalendarIdentifier::chinese,
        .firstWeekday = 7,
        .timeZoneIdentifier = "Not/AZone",
        .storeURL = "/tmp/a folder/Morrowleaf.store",
        .outputDirectory = "/tmp/a folder/out",
        .reduceMotionOverride = false,
        .applicationMetadata = ApplicationBundleMetadata{"Quillory", QByteArray("\x89PNG\r\n\x1a\n", 8), "2.0"},
        .milestoneTitlesEnabled = true,
        .productTelemetry = ProductTelemetryConfiguration{ProductTelemetryAdapterConfiguration::capturing(
                                                              {ProductTelemetryDeliveryOutcome::rejected(503)}, {}),
                                                          std::nullopt},
        .productTelemetryAcceptanceTestingEnabled = true,
        .usesSystemToday = true,
        .legacyCalendarIdentifier = ApplicationCalendarIdentifier::republicOfChina,
    };
    const nlohmann::json encoded = full;
    EXPECT_EQ(encoded["storeURL"], "file:///tmp/a%20folder/Morrowleaf.store");
    EXPECT_EQ(encoded["legacyCalendarIdentifier"], "republicOfChina");
    EXPECT_EQ(Json::read<ApplicationConfiguration>(Json::parse(Json::pretty(encoded))), full);

    // Absent optionals are left out; the three switches are always written.
    const auto minimal = Json::read<ApplicationConfiguration>(requiredKeysOnly());
    const nlohmann::json minimalJson = minimal;
    std::vector<std::string> keys;
    for (const auto& item : minimalJson.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"calendarIdentifier", "firstWeekday", "localeIdentifier",
                                              "milestoneTitlesEnabled", "outputDirectory",
                                              "productTelemetryAcceptanceTestingEnabled", "storeURL",
                                              "timeZoneIdentifier", "today", "usesSystemToday"}));
    EXPECT_EQ(Json::read<ApplicationConfiguration>(minimalJson), minimal);
}

struct BadFile {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    const char* mentions; // the key the error's description names
};

TEST_F(ConfigurationFileTest, FilesThatCannotBeDecodedStopStartUpWithTheReason) {
    const std::vector<BadFile> table = {
        {"missing today", [](auto& json) { json.erase("today"); }, "today"},
        {"missing store", [](auto& json) { json.erase("storeURL"); }, "storeURL"},
        {"missing output", [](auto& json) { json.erase("outputDirectory"); }, "outputDirectory"},
        {"null locale", [](auto& json) { json["localeIdentifier"] = nullptr; }, "localeIdentifier"},
        {"weekday 0", [](auto& json) { json["firstWeekday"] = 0; }, "firstWeekday"},
        {"weekday 8", [](auto& json) { json["firstWeekday"] = 8; }, "firstWeekday"},
        {"weekday text", [](auto& json) { json["firstWeekday"] = "2"; }, "firstWeekday"},
        {"weekday fraction", [](auto& json) { json["firstWeekday"] = 2.5; }, "firstWeekday"},
        {"calendar letter case", [](auto& json) { json["calendarIdentifier"] = "Gregorian"; }, "calendarIdentifier"},
        {"calendar platform name", [](auto& json) { json["calendarIdentifier"] = "roc"; }, "calendarIdentifier"},
        {"legacy calendar unknown", [](auto& json) { json["legacyCalendarIdentifier"] = "lunar"; },
         "legacyCalendarIdentifier"},
        {"store not a URL", [](auto& json) { json["storeURL"] = 12; }, "storeURL"},
        {"store on the web", [](auto& json) { json["storeURL"] = "https://example.com/store"; }, "storeURL"},
        {"switch as text", [](auto& json) { json["usesSystemToday"] = "yes"; }, "usesSystemToday"},
        {"instant as text", [](auto& json) { json["currentInstant"] = "now"; }, "currentInstant"},
        {"day without month", [](auto& json) { json["today"].erase("month"); }, "today"},
        {"metadata without name", [](auto& json) { json["applicationMetadata"] = nlohmann::json::object(); },
         "displayName"},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.name);
        auto json = requiredKeysOnly();
        entry.change(json);
        try {
            load(write(json.dump()));
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodingError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + entry.mentions + "\""), std::string::npos)
                << error.what();
        }
    }

    EXPECT_THROW(load(write("{\"today\": ")), JsonDecodingError);
    EXPECT_THROW(load(write("")), JsonDecodingError);
    EXPECT_THROW(load(write("[]")), JsonDecodingError);

    for (const int weekday : {1, 7}) {
        auto json = requiredKeysOnly();
        json["firstWeekday"] = weekday;
        EXPECT_EQ(load(write(json.dump())).firstWeekday, weekday);
    }
}

TEST_F(ConfigurationFileTest, AFileThatCannotBeReadStopsStartUpWithItsPathAndReason) {
    const auto missing = std::filesystem::path(m_folder.path().toStdString()) / "absent.json";
    try {
        load(missing);
        ADD_FAILURE() << "read";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), missing);
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
        EXPECT_FALSE(error.reason().empty());
    }
    EXPECT_THROW(load(m_folder.path().toStdString()), FileSystemError);
    EXPECT_THROW(load(""), FileSystemError);
}

TEST(ApplicationConfigurationTests, AnUnknownZoneCountsDaysInGmtAndKeepsItsName) {
    auto configuration = Json::read<ApplicationConfiguration>(requiredKeysOnly());
    configuration.timeZoneIdentifier = "Mars/Olympus_Mons";

    const Calendar calendar = configuration.calendar();
    EXPECT_EQ(calendar.timeZoneIdentifier(), "GMT");
    EXPECT_EQ(configuration.presentationCalendar().timeZoneIdentifier(), "GMT");
    EXPECT_EQ(configuration.environment().timeZoneIdentifier, "Mars/Olympus_Mons");
    EXPECT_EQ(nlohmann::json(configuration)["timeZoneIdentifier"], "Mars/Olympus_Mons");

    // 02:00 UTC on 10 March is still 9 March in the machine's New York, but 10 March in GMT.
    const Instant instant = Instant::fromUnixSeconds(1741572000);
    EXPECT_EQ(CalendarDate::from(instant, calendar, false), CalendarDate::make(2025, 3, 10));
}

TEST(ApplicationConfigurationTests, DerivedCalendarsAndEnvironment) {
    auto configuration = Json::read<ApplicationConfiguration>(requiredKeysOnly());
    configuration.calendarIdentifier = ApplicationCalendarIdentifier::japanese;
    configuration.localeIdentifier = "ja_JP";

    const Calendar calendar = configuration.calendar();
    EXPECT_EQ(calendar.identifier(), "japanese");
    EXPECT_EQ(calendar.localeIdentifier(), "ja_JP");
    EXPECT_EQ(calendar.timeZoneIdentifier(), "Asia/Tokyo");
    EXPECT_EQ(calendar.firstWeekday(), 2);

    const Calendar presentation = configuration.presentationCalendar();
    EXPECT_EQ(presentation.identifier(), "gregorian");
    EXPECT_EQ(presentation.localeIdentifier(), "en_US");
    EXPECT_EQ(presentation.timeZoneIdentifier(), "Asia/Tokyo");
    EXPECT_EQ(presentation.firstWeekday(), 1);

    const Calendar china = ApplicationConfiguration::mainlandChinaCalendar();
    EXPECT_EQ(china.identifier(), "gregorian");
    EXPECT_EQ(china.localeIdentifier(), "zh_CN");
    EXPECT_EQ(china.timeZoneIdentifier(), "Asia/Shanghai");
    EXPECT_EQ(china.firstWeekday(), 2);

    const auto environment = configuration.environment();
    EXPECT_EQ(environment, (ApplicationEnvironment{CalendarDate::make(2025, 3, 9), "ja_JP",
                                                   ApplicationCalendarIdentifier::japanese, 2, "Asia/Tokyo"}));
    const nlohmann::json environmentJson = environment;
    EXPECT_EQ(environmentJson, Json::parse(R"({"today":{"year":2025,"month":3,"day":9,"isLeapMonth":false},
        "localeIdentifier":"ja_JP","calendarIdentifier":"japanese","firstWeekday":2,
        "timeZoneIdentifier":"Asia/Tokyo"})"));
    EXPECT_EQ(Json::read<ApplicationEnvironment>(environmentJson), environment);
}

TEST(ApplicationConfigurationTests, CalendarIdentifiersNameTheirIcuSystems) {
    for (const auto identifier : allApplicationCalendarIdentifiers) {
        SCOPED_TRACE(std::string(rawValue(identifier)));
        EXPECT_EQ(applicationCalendarIdentifier(rawValue(identifier)), identifier);
        EXPECT_EQ(applicationCalendarIdentifierFromPlatform(foundationIdentifier(identifier)), identifier);
        EXPECT_EQ(Json::read<ApplicationCalendarIdentifier>(nlohmann::json(identifier)), identifier);
        // ICU knows every system by that name (and reports iso8601 as gregorian).
        const Calendar calendar(std::string(foundationIdentifier(identifier)), "en_US", "UTC", 1);
        const std::string type = calendar.icuCalendar()->getType();
        EXPECT_EQ(type, identifier == ApplicationCalendarIdentifier::iso8601
                            ? "gregorian"
                            : std::string(foundationIdentifier(identifier)));
        EXPECT_EQ(preservesEraIdentity(identifier), identifier == ApplicationCalendarIdentifier::chinese ||
                                                        identifier == ApplicationCalendarIdentifier::japanese ||
                                                        identifier == ApplicationCalendarIdentifier::republicOfChina);
    }
    EXPECT_EQ(foundationIdentifier(ApplicationCalendarIdentifier::ethiopicAmeteMihret), "ethiopic");
    EXPECT_EQ(foundationIdentifier(ApplicationCalendarIdentifier::islamicTabular), "islamic-tbla");
    EXPECT_EQ(applicationCalendarIdentifierFromPlatform("dangi"), ApplicationCalendarIdentifier::gregorian);
    EXPECT_FALSE(applicationCalendarIdentifier("roc"));
    EXPECT_FALSE(applicationCalendarIdentifier("Chinese"));
}

class LiveConfigurationTest : public testing::Test {
protected:
    RunningSystem system(bool withPictures) {
        RunningSystem running;
        const std::filesystem::path root = m_root.path().toStdString();
        running.directories.applicationSupport = [root] {
            std::filesystem::create_directories(root / "support");
            return root / "support";
        };
        running.directories.pictures = [root, withPictures]() -> std::optional<std::filesystem::path> {
            if (!withPictures) {
                return std::nullopt;
            }
            return root / "pictures";
        };
        // 23:30 UTC on 9 March 2025: already 10 March in Tokyo.
        running.now = [] { return Instant::fromUnixSeconds(1741563000); };
        running.calendarIdentifier = [] { return std::string("gregorian"); };
        running.timeZoneIdentifier = [] { return std::string("Asia/Tokyo"); };
        return running;
    }

    std::filesystem::path root() const { return m_root.path().toStdString(); }

    QTemporaryDir m_root;
};

TEST_F(LiveConfigurationTest, TheSystemConfigurationIsGregorianAndFollowsTheClock) {
    const auto configuration = ApplicationConfiguration::live(system(true));

    EXPECT_EQ(configuration.today, CalendarDate::make(2025, 3, 10));
    EXPECT_FALSE(configuration.currentInstant);
    EXPECT_EQ(configuration.localeIdentifier, "en_US");
    EXPECT_EQ(configuration.calendarIdentifier, ApplicationCalendarIdentifier::gregorian);
    EXPECT_EQ(configuration.firstWeekday, 1);
    EXPECT_EQ(configuration.timeZoneIdentifier, "Asia/Tokyo");
    EXPECT_EQ(configuration.storeURL, root() / "support" / "Morrowleaf" / "Morrowleaf.store");
    EXPECT_EQ(configuration.outputDirectory, root() / "pictures" / "Morrowleaf");
    EXPECT_FALSE(configuration.reduceMotionOverride);
    EXPECT_FALSE(configuration.applicationMetadata);
    EXPECT_FALSE(configuration.milestoneTitlesEnabled);
    EXPECT_FALSE(configuration.productTelemetry);
    EXPECT_FALSE(configuration.productTelemetryAcceptanceTestingEnabled);
    EXPECT_TRUE(configuration.usesSystemToday);
    EXPECT_EQ(configuration.legacyCalendarIdentifier, ApplicationCalendarIdentifier::gregorian);

    // Only the support folder exists afterwards; the store's folder comes when the store opens.
    EXPECT_TRUE(std::filesystem::is_directory(root() / "support"));
    EXPECT_FALSE(std::filesystem::exists(root() / "support" / "Morrowleaf"));
    EXPECT_FALSE(std::filesystem::exists(root() / "pictures"));

    // Without the acceptance variable the process configuration is this one.
    EXPECT_EQ(ApplicationConfiguration::processConfiguration({{"HOME", "/root"}}, system(true)), configuration);
}

TEST_F(LiveConfigurationTest, WithoutAPicturesFolderOutputGoesInsideTheDataFolder) {
    EXPECT_EQ(ApplicationConfiguration::live(system(false)).outputDirectory,
              root() / "support" / "Morrowleaf" / "Morrowleaf");

    auto failingPictures = system(true);
    failingPictures.directories.pictures = []() -> std::optional<std::filesystem::path> {
        throw std::runtime_error("no pictures here");
    };
    EXPECT_EQ(ApplicationConfiguration::live(failingPictures).outputDirectory,
              root() / "support" / "Morrowleaf" / "Morrowleaf");
}

TEST_F(LiveConfigurationTest, ASystemCalendarBecomesTheLegacyCalendarOnly) {
    auto japanese = system(true);
    japanese.calendarIdentifier = [] { return std::string("japanese"); };
    const auto configuration = ApplicationConfiguration::live(japanese);
    EXPECT_EQ(configuration.legacyCalendarIdentifier, ApplicationCalendarIdentifier::japanese);
    EXPECT_EQ(configuration.calendarIdentifier, ApplicationCalendarIdentifier::gregorian);
    EXPECT_FALSE(configuration.today.era);

    auto unknown = system(true);
    unknown.calendarIdentifier = [] { return std::string("dangi"); };
    EXPECT_EQ(ApplicationConfiguration::live(unknown).legacyCalendarIdentifier,
              ApplicationCalendarIdentifier::gregorian);
}

TEST_F(LiveConfigurationTest, FailuresOfTheSystemConfiguration) {
    auto noDate = system(true);
    bool askedForFolders = false;
    noDate.now = [] { return Instant{std::numeric_limits<double>::quiet_NaN()}; };
    noDate.directories.applicationSupport = [&askedForFolders] {
        askedForFolders = true;
        return std::filesystem::path("/unused");
    };
    try {
        ApplicationConfiguration::live(noDate);
        ADD_FAILURE() << "made a configuration";
    } catch (const ApplicationConfigurationError& error) {
        EXPECT_EQ(error, ApplicationConfigurationError(ApplicationConfigurationError::Case::currentDateUnavailable));
    }
    EXPECT_FALSE(askedForFolders);

    auto noSupport = system(true);
    noSupport.directories.applicationSupport = []() -> std::filesystem::path {
        throw FileSystemError("Unable to create the folder", "/nowhere", "Permission denied");
    };
    EXPECT_THROW(ApplicationConfiguration::live(noSupport), FileSystemError);
}

TEST_F(LiveConfigurationTest, TheStandardDataFolderIsCreatedWhenMissing) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const std::filesystem::path data = root() / "nested" / "data";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    const auto directories = UserDirectories::standard();
    const auto found = directories.applicationSupport();
    if (previous.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", previous);
    }
    EXPECT_EQ(found, data);
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

} // namespace
