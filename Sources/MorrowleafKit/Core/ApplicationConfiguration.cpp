#include "Core/ApplicationConfiguration.h"

#include "Platform/FileContents.h"
#include "Platform/Json.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cmath>
#include <system_error>

namespace {

struct CalendarIdentifierNames {
    ApplicationCalendarIdentifier identifier;
    std::string_view rawValue;
    std::string_view foundationIdentifier;
};

constexpr std::array<CalendarIdentifierNames, 16> calendarIdentifierNames = {{
    {ApplicationCalendarIdentifier::buddhist, "buddhist", "buddhist"},
    {ApplicationCalendarIdentifier::chinese, "chinese", "chinese"},
    {ApplicationCalendarIdentifier::coptic, "coptic", "coptic"},
    {ApplicationCalendarIdentifier::ethiopicAmeteMihret, "ethiopicAmeteMihret", "ethiopic"},
    {ApplicationCalendarIdentifier::ethiopicAmeteAlem, "ethiopicAmeteAlem", "ethiopic-amete-alem"},
    {ApplicationCalendarIdentifier::gregorian, "gregorian", "gregorian"},
    {ApplicationCalendarIdentifier::hebrew, "hebrew", "hebrew"},
    {ApplicationCalendarIdentifier::iso8601, "iso8601", "iso8601"},
    {ApplicationCalendarIdentifier::indian, "indian", "indian"},
    {ApplicationCalendarIdentifier::islamic, "islamic", "islamic"},
    {ApplicationCalendarIdentifier::islamicCivil, "islamicCivil", "islamic-civil"},
    {ApplicationCalendarIdentifier::islamicTabular, "islamicTabular", "islamic-tbla"},
    {ApplicationCalendarIdentifier::islamicUmmAlQura, "islamicUmmAlQura", "islamic-umalqura"},
    {ApplicationCalendarIdentifier::japanese, "japanese", "japanese"},
    {ApplicationCalendarIdentifier::persian, "persian", "persian"},
    {ApplicationCalendarIdentifier::republicOfChina, "republicOfChina", "roc"},
}};

const CalendarIdentifierNames& namesOf(ApplicationCalendarIdentifier identifier) {
    for (const auto& names : calendarIdentifierNames) {
        if (names.identifier == identifier) {
            return names;
        }
    }
    return calendarIdentifierNames[5];
}

constexpr const char* dataFolderName = "Morrowleaf";
constexpr const char* storeFileName = "Morrowleaf.store";

std::filesystem::path requiredFileURL(const nlohmann::json& object, std::string_view key) {
    const auto value = Json::required<nlohmann::json>(object, key);
    try {
        return Json::fileURL(value);
    } catch (const JsonDecodingError& error) {
        throw error.inside(key);
    }
}

bool optionalFlag(const nlohmann::json& object, std::string_view key) {
    return Json::optional<bool>(object, key).value_or(false);
}

std::string readWholeFile(const std::filesystem::path& path) {
    constexpr std::string_view action = "Unable to read the file";
    if (path.empty()) {
        throw FileSystemError(action, path, "no path was given");
    }
    try {
        return FileContents::read(path, ApplicationConfiguration::maximumFileSize);
    } catch (const FileContentsError& error) {
        throw FileSystemError(action, path, error.reason());
    }
}

} // namespace

std::string_view rawValue(ApplicationCalendarIdentifier identifier) {
    return namesOf(identifier).rawValue;
}

std::optional<ApplicationCalendarIdentifier> applicationCalendarIdentifier(std::string_view rawValue) {
    for (const auto& names : calendarIdentifierNames) {
        if (names.rawValue == rawValue) {
            return names.identifier;
        }
    }
    return std::nullopt;
}

std::string_view foundationIdentifier(ApplicationCalendarIdentifier identifier) {
    return namesOf(identifier).foundationIdentifier;
}

ApplicationCalendarIdentifier applicationCalendarIdentifierFromPlatform(std::string_view platformIdentifier) {
    for (const auto& names : calendarIdentifierNames) {
        if (names.foundationIdentifier == platformIdentifier) {
            return names.identifier;
        }
    }
    return ApplicationCalendarIdentifier::gregorian;
}

bool preservesEraIdentity(ApplicationCalendarIdentifier identifier) {
    return identifier == ApplicationCalendarIdentifier::chinese ||
           identifier == ApplicationCalendarIdentifier::japanese ||
           identifier == ApplicationCalendarIdentifier::republicOfChina;
}

void to_json(nlohmann::json& json, ApplicationCalendarIdentifier identifier) {
    json = rawValue(identifier);
}

void from_json(const nlohmann::json& json, ApplicationCalendarIdentifier& identifier) {
    const std::string text = Json::string(json);
    const auto found = applicationCalendarIdentifier(text);
    if (!found) {
        throw JsonDecodingError({}, "\"" + text + "\" is not a supported calendar identifier");
    }
    identifier = *found;
}

void to_json(nlohmann::json& json, const ApplicationEnvironment& environment) {
    json = {{"today", environment.today},
            {"localeIdentifier", environment.localeIdentifier},
            {"calendarIdentifier", environment.calendarIdentifier},
            {"firstWeekday", environment.firstWeekday},
            {"timeZoneIdentifier", environment.timeZoneIdentifier}};
}

void from_json(const nlohmann::json& json, ApplicationEnvironment& environment) {
    environment.today = Json::required<CalendarDate>(json, "today");
    environment.localeIdentifier = Json::required<std::string>(json, "localeIdentifier");
    environment.calendarIdentifier = Json::required<ApplicationCalendarIdentifier>(json, "calendarIdentifier");
    environment.firstWeekday = Json::required<std::int64_t>(json, "firstWeekday");
    environment.timeZoneIdentifier = Json::required<std::string>(json, "timeZoneIdentifier");
}

ApplicationConfigurationError::ApplicationConfigurationError(Case errorCase)
    : std::runtime_error("The current date is unavailable in the system calendar"), m_case(errorCase) {}

FileSystemError::FileSystemError(std::string_view action, std::filesystem::path path, std::string reason)
    : std::runtime_error(std::string(action) + " \"" + path.string() + "\": " + reason), m_path(std::move(path)),
      m_reason(std::move(reason)) {}

UserDirectories UserDirectories::standard() {
    UserDirectories directories;
    directories.applicationSupport = [] {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (location.isEmpty()) {
            throw FileSystemError("Unable to find the folder", "application data", "the system names no data folder");
        }
        const std::filesystem::path path(location.toStdString());
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error) {
            throw FileSystemError("Unable to create the folder", path, error.message());
        }
        if (!std::filesystem::is_directory(path, error)) {
            throw FileSystemError("Unable to create the folder", path, "a file is in its place");
        }
        return path;
    };
    directories.pictures = []() -> std::optional<std::filesystem::path> {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (location.isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(location.toStdString());
    };
    return directories;
}

ApplicationConfiguration ApplicationConfiguration::processConfiguration(const ProcessEnvironment& environment,
                                                                        const RunningSystem& system) {
    const auto found = environment.find(AcceptanceProcessEnvironment::configurationPath);
    if (found == environment.end()) {
        return live(system);
    }
    const std::string text = readWholeFile(std::filesystem::path(found->second));
    ApplicationConfiguration configuration = Json::read<ApplicationConfiguration>(Json::parse(text));
    // A day the calendar does not have (a thirteenth Gregorian month, 30 February, a leap month where there are none)
    // would become an activity's first day, which nothing can then record on.
    if (!configuration.today.representedDate(configuration.calendar())) {
        throw JsonDecodingError("today", "the day " + configuration.today.persistenceValue() + " is not a day of the " +
                                             std::string(rawValue(configuration.calendarIdentifier)) + " calendar");
    }
    return configuration;
}

ApplicationConfiguration ApplicationConfiguration::live(const RunningSystem& system) {
    const auto legacyIdentifier = applicationCalendarIdentifierFromPlatform(system.calendarIdentifier());
    const Calendar calendar = Calendar::gregorian("en_US", system.timeZoneIdentifier(), 1);

    const Instant now = system.now();
    // ICU has no date for an instant that is not a number.
    const DateComponents components =
        std::isfinite(now.secondsSinceReferenceDate) ? calendar.components(now) : DateComponents{};
    if (!components.year || !components.month || !components.day) {
        throw ApplicationConfigurationError(ApplicationConfigurationError::Case::currentDateUnavailable);
    }

    const std::filesystem::path dataFolder = system.directories.applicationSupport() / dataFolderName;
    std::optional<std::filesystem::path> pictures;
    try {
        pictures = system.directories.pictures();
    } catch (...) {
        // A pictures folder that cannot be found is no pictures folder.
        pictures.reset();
    }

    ApplicationConfiguration configuration;
    const auto identifier = ApplicationCalendarIdentifier::gregorian;
    configuration.today = CalendarDate::make(*components.year, *components.month, *components.day,
                                             preservesEraIdentity(identifier) ? components.era : std::nullopt,
                                             components.isLeapMonth.value_or(false));
    configuration.localeIdentifier = calendar.localeIdentifier();
    configuration.calendarIdentifier = identifier;
    configuration.firstWeekday = calendar.firstWeekday();
    configuration.timeZoneIdentifier = calendar.timeZoneIdentifier();
    configuration.storeURL = dataFolder / storeFileName;
    configuration.outputDirectory = pictures.value_or(dataFolder) / dataFolderName;
    configuration.milestoneTitlesEnabled = false;
    configuration.productTelemetryAcceptanceTestingEnabled = false;
    configuration.usesSystemToday = true;
    configuration.legacyCalendarIdentifier = legacyIdentifier;
    return configuration;
}

ProcessEnvironment ApplicationConfiguration::currentProcessEnvironment() {
    ProcessEnvironment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys()) {
        environment.emplace(key.toStdString(), system.value(key).toStdString());
    }
    return environment;
}

Calendar ApplicationConfiguration::calendar() const {
    return Calendar(std::string(foundationIdentifier(calendarIdentifier)), localeIdentifier, timeZoneIdentifier,
                    static_cast<int>(firstWeekday));
}

Calendar ApplicationConfiguration::presentationCalendar() const {
    return Calendar::gregorian("en_US", calendar().timeZoneIdentifier(), 1);
}

Calendar ApplicationConfiguration::mainlandChinaCalendar() {
    return Calendar::gregorian("zh_CN", "Asia/Shanghai", 2);
}

ApplicationEnvironment ApplicationConfiguration::environment() const {
    return ApplicationEnvironment{today, localeIdentifier, calendarIdentifier, firstWeekday, timeZoneIdentifier};
}

void to_json(nlohmann::json& json, const ApplicationConfiguration& configuration) {
    json = nlohmann::json::object();
    json["today"] = configuration.today;
    Json::putOptional(json, "currentInstant", configuration.currentInstant);
    json["localeIdentifier"] = configuration.localeIdentifier;
    json["calendarIdentifier"] = configuration.calendarIdentifier;
    json["firstWeekday"] = configuration.firstWeekday;
    json["timeZoneIdentifier"] = configuration.timeZoneIdentifier;
    json["storeURL"] = Json::fileURLValue(configuration.storeURL);
    json["outputDirectory"] = Json::fileURLValue(configuration.outputDirectory);
    Json::putOptional(json, "reduceMotionOverride", configuration.reduceMotionOverride);
    Json::putOptional(json, "applicationMetadata", configuration.applicationMetadata);
    json["milestoneTitlesEnabled"] = configuration.milestoneTitlesEnabled;
    Json::putOptional(json, "productTelemetry", configuration.productTelemetry);
    json["productTelemetryAcceptanceTestingEnabled"] = configuration.productTelemetryAcceptanceTestingEnabled;
    json["usesSystemToday"] = configuration.usesSystemToday;
    Json::putOptional(json, "legacyCalendarIdentifier", configuration.legacyCalendarIdentifier);
}

void from_json(const nlohmann::json& json, ApplicationConfiguration& configuration) {
    ApplicationConfiguration decoded;
    decoded.today = Json::required<CalendarDate>(json, "today");
    decoded.currentInstant = Json::optional<Instant>(json, "currentInstant");
    decoded.localeIdentifier = Json::required<std::string>(json, "localeIdentifier");
    decoded.calendarIdentifier = Json::required<ApplicationCalendarIdentifier>(json, "calendarIdentifier");
    decoded.firstWeekday = Json::required<std::int64_t>(json, "firstWeekday");
    decoded.timeZoneIdentifier = Json::required<std::string>(json, "timeZoneIdentifier");
    decoded.storeURL = requiredFileURL(json, "storeURL");
    decoded.outputDirectory = requiredFileURL(json, "outputDirectory");
    decoded.reduceMotionOverride = Json::optional<bool>(json, "reduceMotionOverride");
    decoded.applicationMetadata = Json::optional<ApplicationBundleMetadata>(json, "applicationMetadata");
    decoded.milestoneTitlesEnabled = optionalFlag(json, "milestoneTitlesEnabled");
    decoded.productTelemetry = Json::optional<ProductTelemetryConfiguration>(json, "productTelemetry");
    decoded.usesSystemToday = optionalFlag(json, "usesSystemToday");
    decoded.legacyCalendarIdentifier = Json::optional<ApplicationCalendarIdentifier>(json, "legacyCalendarIdentifier");
    if (decoded.firstWeekday < 1 || decoded.firstWeekday > 7) {
        throw JsonDecodingError("firstWeekday", "the first weekday " + std::to_string(decoded.firstWeekday) +
                                                    " is outside 1 (Sunday) to 7 (Saturday)");
    }
    decoded.productTelemetryAcceptanceTestingEnabled = optionalFlag(json, "productTelemetryAcceptanceTestingEnabled");
    configuration = std::move(decoded);
}
