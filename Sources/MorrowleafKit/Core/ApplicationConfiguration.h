#pragma once

#include "Core/ApplicationBundleMetadata.h"
#include "Core/CalendarDate.h"
#include "Platform/Calendar.h"
#include "Platform/Instant.h"
#include "Telemetry/ProductTelemetry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The sixteen calendar systems a configuration may name.
enum class ApplicationCalendarIdentifier {
    buddhist,
    chinese,
    coptic,
    ethiopicAmeteMihret,
    ethiopicAmeteAlem,
    gregorian,
    hebrew,
    iso8601,
    indian,
    islamic,
    islamicCivil,
    islamicTabular,
    islamicUmmAlQura,
    japanese,
    persian,
    republicOfChina
};

inline constexpr std::array<ApplicationCalendarIdentifier, 16> allApplicationCalendarIdentifiers = {
    ApplicationCalendarIdentifier::buddhist,
    ApplicationCalendarIdentifier::chinese,
    ApplicationCalendarIdentifier::coptic,
    ApplicationCalendarIdentifier::ethiopicAmeteMihret,
    ApplicationCalendarIdentifier::ethiopicAmeteAlem,
    ApplicationCalendarIdentifier::gregorian,
    ApplicationCalendarIdentifier::hebrew,
    ApplicationCalendarIdentifier::iso8601,
    ApplicationCalendarIdentifier::indian,
    ApplicationCalendarIdentifier::islamic,
    ApplicationCalendarIdentifier::islamicCivil,
    ApplicationCalendarIdentifier::islamicTabular,
    ApplicationCalendarIdentifier::islamicUmmAlQura,
    ApplicationCalendarIdentifier::japanese,
    ApplicationCalendarIdentifier::persian,
    ApplicationCalendarIdentifier::republicOfChina};

// The case name.
std::string_view rawValue(ApplicationCalendarIdentifier identifier);
// Only the exact case name.
std::optional<ApplicationCalendarIdentifier> applicationCalendarIdentifier(std::string_view rawValue);
// The ICU calendar type of the same system ("ethiopic", "islamic-tbla", "roc", ...).
std::string_view foundationIdentifier(ApplicationCalendarIdentifier identifier);
// The system of an ICU calendar type; any type outside the sixteen is gregorian.
ApplicationCalendarIdentifier applicationCalendarIdentifierFromPlatform(std::string_view platformIdentifier);
// Whether days of this system keep their era (chinese, japanese and republicOfChina).
bool preservesEraIdentity(ApplicationCalendarIdentifier identifier);

void to_json(nlohmann::json& json, ApplicationCalendarIdentifier identifier);
void from_json(const nlohmann::json& json, ApplicationCalendarIdentifier& identifier);

// The calendar summary of a configuration, as acceptance reports carry it.
struct ApplicationEnvironment {
    CalendarDate today;
    std::string localeIdentifier;
    ApplicationCalendarIdentifier calendarIdentifier = ApplicationCalendarIdentifier::gregorian;
    std::int64_t firstWeekday = 1;
    std::string timeZoneIdentifier;

    bool operator==(const ApplicationEnvironment&) const = default;
};

void to_json(nlohmann::json& json, const ApplicationEnvironment& environment);
void from_json(const nlohmann::json& json, ApplicationEnvironment& environment);

// Names of the environment variables through which a test driver starts and steers a run.
struct AcceptanceProcessEnvironment {
    AcceptanceProcessEnvironment() = delete;

    static constexpr std::string_view configurationPath = "MORROWLEAF_ACCEPTANCE_CONFIGURATION";
    static constexpr std::string_view reportName = "MORROWLEAF_ACCEPTANCE_REPORT";
    static constexpr std::string_view controlLabels = "MORROWLEAF_ACCEPTANCE_CONTROLS";
    static constexpr std::string_view interactions = "MORROWLEAF_ACCEPTANCE_INTERACTIONS";
};

class ApplicationConfigurationError : public std::runtime_error {
public:
    enum class Case {
        // The system configuration finds no year, month or day for the current instant.
        currentDateUnavailable
    };

    explicit ApplicationConfigurationError(Case errorCase);

    Case errorCase() const { return m_case; }

    bool operator==(const ApplicationConfigurationError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

template <> struct std::hash<ApplicationConfigurationError> {
    std::size_t operator()(const ApplicationConfigurationError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.errorCase()));
    }
};

// A file or folder that could not be read or made; the message names the path and the reason.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(std::string_view action, std::filesystem::path path, std::string reason);

    const std::filesystem::path& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};

// The user's folders as the system configuration finds them.
struct UserDirectories {
    // The application-support folder, created when missing; throws FileSystemError when there is none.
    std::function<std::filesystem::path()> applicationSupport;
    // The pictures folder, never created; absent when the system has none.
    std::function<std::optional<std::filesystem::path>()> pictures;

    // The XDG data folder (created when missing) and the XDG pictures folder.
    static UserDirectories standard();
};

// What the system configuration reads of the running system.
struct RunningSystem {
    UserDirectories directories = UserDirectories::standard();
    std::function<Instant()> now = [] { return Instant::now(); };
    // The ICU calendar type of the user's own calendar.
    std::function<std::string()> calendarIdentifier = [] { return Calendar::currentSystemIdentifier(); };
    std::function<std::string()> timeZoneIdentifier = [] { return Calendar::currentTimeZoneIdentifier(); };
};

using ProcessEnvironment = std::map<std::string, std::string, std::less<>>;

// Everything a run starts with; made once at start-up and held unchanged.
struct ApplicationConfiguration {
    CalendarDate today;
    std::optional<Instant> currentInstant;
    std::string localeIdentifier;
    ApplicationCalendarIdentifier calendarIdentifier = ApplicationCalendarIdentifier::gregorian;
    // 1 (Sunday) to 7; decoding rejects anything else and callers must not pass it.
    std::int64_t firstWeekday = 1;
    // Kept as given, even when the zone is not recognised.
    std::string timeZoneIdentifier;
    std::filesystem::path storeURL;
    std::filesystem::path outputDirectory;
    std::optional<bool> reduceMotionOverride;
    std::optional<ApplicationBundleMetadata> applicationMetadata;
    bool milestoneTitlesEnabled = false;
    std::optional<ProductTelemetryConfiguration> productTelemetry;
    bool productTelemetryAcceptanceTestingEnabled = false;
    bool usesSystemToday = false;
    std::optional<ApplicationCalendarIdentifier> legacyCalendarIdentifier;

    // A configuration file is a small text: a FIFO, a device or a file larger than this is refused rather than
    // waited on or read whole.
    static constexpr std::uintmax_t maximumFileSize = 1024 * 1024;

    // The file named by the acceptance configuration variable when it is set (FileSystemError or
    // JsonDecodingError when it cannot be read or decoded), else the system configuration.
    static ApplicationConfiguration processConfiguration(const ProcessEnvironment& environment,
                                                         const RunningSystem& system = {});
    // The configuration of the running system: Gregorian, "en_US", today following the clock.
    static ApplicationConfiguration live(const RunningSystem& system = {});
    static ProcessEnvironment currentProcessEnvironment();

    // The configured calendar; days in GMT when the zone is not recognised.
    Calendar calendar() const;
    // Gregorian, "en_US", first weekday 1, in the configured calendar's zone.
    Calendar presentationCalendar() const;
    // Gregorian, "zh_CN", first weekday 2, in Asia/Shanghai (GMT when unknown).
    static Calendar mainlandChinaCalendar();
    ApplicationEnvironment environment() const;

    bool operator==(const ApplicationConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const ApplicationConfiguration& configuration);
void from_json(const nlohmann::json& json, ApplicationConfiguration& configuration);
