#pragma once

#include "Platform/Instant.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

// The twelve recorded-day thresholds and their playful titles.
struct MilestoneTitleCatalog {
    // Built on first use and shared afterwards.
    static const std::map<std::int64_t, std::string>& titles();
    // Absent for a number that is no threshold.
    static std::optional<std::string> title(std::int64_t threshold);

    MilestoneTitleCatalog() = delete;
};

// A recognised milestone as the runtime shows and reports it.
struct VisibleMilestoneRecognition {
    std::int64_t threshold = 0;
    std::string title;
    Instant recognizedAt;
    Instant expiresAt;
    bool isBannerHandled = false;

    bool operator==(const VisibleMilestoneRecognition& other) const;
};

void to_json(nlohmann::json& json, const VisibleMilestoneRecognition& recognition);
void from_json(const nlohmann::json& json, VisibleMilestoneRecognition& recognition);

// A recognised milestone as stored in the metadata table.
struct PersistedMilestoneRecognition {
    std::int64_t threshold = 0;
    Instant recognizedAt;
    bool isBannerHandled = false;

    // Elapsed time, not a calendar day.
    static constexpr double visibilityDuration = 86400;

    Instant expiresAt() const { return recognizedAt.addingSeconds(visibilityDuration); }
    // Visible at `instant` while the catalogue knows the threshold, `instant` lies in [recognizedAt, expiresAt)
    // and the recorded-day total still reaches the threshold. Whether milestone titles are on is the caller's.
    bool isVisible(Instant instant, std::int64_t recordingDayTotal) const;
    // The shown form when visible by the rule above, else absent.
    std::optional<VisibleMilestoneRecognition> visibleValue(Instant instant, std::int64_t recordingDayTotal) const;

    bool operator==(const PersistedMilestoneRecognition&) const = default;
};

// Every key is written; a missing "isBannerHandled" reads as false.
void to_json(nlohmann::json& json, const PersistedMilestoneRecognition& recognition);
void from_json(const nlohmann::json& json, PersistedMilestoneRecognition& recognition);

// The banner's line (recorded-day summary and title) and the labels of its two actions.
struct VisibleMilestoneBanner {
    std::string summary;
    std::string shareActionLabel;
    std::string closeActionLabel;

    bool operator==(const VisibleMilestoneBanner& other) const;
};

void to_json(nlohmann::json& json, const VisibleMilestoneBanner& banner);
void from_json(const nlohmann::json& json, VisibleMilestoneBanner& banner);

// Storing the banner's handled mark failed.
class MilestoneBannerHandlingError : public std::exception {
public:
    enum class Case { persistenceFailed };

    explicit MilestoneBannerHandlingError(Case errorCase = Case::persistenceFailed) : m_case(errorCase) {}

    static MilestoneBannerHandlingError persistenceFailed() { return MilestoneBannerHandlingError(); }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override { return "MilestoneBannerHandlingError.persistenceFailed"; }

    bool operator==(const MilestoneBannerHandlingError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

// The stored milestone could not be written as UTF-8 JSON text.
class MilestonePersistenceError : public std::exception {
public:
    enum class Case { encodingFailed };

    explicit MilestonePersistenceError(Case errorCase = Case::encodingFailed) : m_case(errorCase) {}

    static MilestonePersistenceError encodingFailed() { return MilestonePersistenceError(); }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override { return "MilestonePersistenceError.encodingFailed"; }

    bool operator==(const MilestonePersistenceError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

template <> struct std::hash<MilestoneBannerHandlingError> {
    std::size_t operator()(const MilestoneBannerHandlingError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
template <> struct std::hash<MilestonePersistenceError> {
    std::size_t operator()(const MilestonePersistenceError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
