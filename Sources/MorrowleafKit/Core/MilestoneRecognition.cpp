/*
 * Supplies the title for each milestone threshold, decides whether a stored recognition may be
 * shown, and converts recognitions and banner texts to and from JSON. A persisted recognition
 * carries only its threshold, its start and the handled flag. visibleValue first asks isVisible,
 * then joins those fields with the catalog's title and the computed expiry. The visible form is a
 * self-contained copy: its JSON includes title and expiry, so decoding it consults neither the
 * catalog nor the clock.
 */
#include "Core/MilestoneRecognition.h"

#include "Platform/Json.h"
#include "Platform/Text.h"

// The map is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its keys also gate isVisible: removing one hides stored recognitions with that
// threshold.
const std::map<std::int64_t, std::string>& MilestoneTitleCatalog::titles() {
    static const std::map<std::int64_t, std::string> catalog = {
        {1, "就记一下 🙂"},
        {10, "稍微认真 😏"},
        {30, "热度已经超时 🫠"},
        {60, "还在顺手 🤭"},
        {100, "百来天而已 🤷"},
        {180, "半年没当回事 😗"},
        {270, "认真得不明显 🫢"},
        {365, "也就一年 😌"},
        {500, "长期但嘴硬 😤"},
        {600, "稳得像随便 🥱"},
        {730, "不小心两年 🤷"},
        {1000, "随手一千天 😎"},
    };
    return catalog;
}

// Matches the exact threshold, with no rounding down to a lower one: 100 has a title, 101 gives
// none.
std::optional<std::string> MilestoneTitleCatalog::title(std::int64_t threshold) {
    const auto& catalog = titles();
    const auto found = catalog.find(threshold);
    if (found == catalog.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool VisibleMilestoneRecognition::operator==(const VisibleMilestoneRecognition& other) const {
    return threshold == other.threshold && Text::canonicallyEqual(title, other.title) &&
           recognizedAt == other.recognizedAt && expiresAt == other.expiresAt &&
           isBannerHandled == other.isBannerHandled;
}

void to_json(nlohmann::json& json, const VisibleMilestoneRecognition& recognition) {
    json = {{"threshold", recognition.threshold},
            {"title", recognition.title},
            {"recognizedAt", recognition.recognizedAt},
            {"expiresAt", recognition.expiresAt},
            {"isBannerHandled", recognition.isBannerHandled}};
}

void from_json(const nlohmann::json& json, VisibleMilestoneRecognition& recognition) {
    recognition.threshold = Json::required<std::int64_t>(json, "threshold");
    recognition.title = Json::required<std::string>(json, "title");
    recognition.recognizedAt = Json::required<Instant>(json, "recognizedAt");
    recognition.expiresAt = Json::required<Instant>(json, "expiresAt");
    recognition.isBannerHandled = Json::required<bool>(json, "isBannerHandled");
}

// The time window includes recognizedAt but excludes expiresAt(). The day total is checked again
// on each call, so a recognition for 100 is hidden once the total drops to 99, even before it
// expires.
bool PersistedMilestoneRecognition::isVisible(Instant instant, std::int64_t recordingDayTotal) const {
    return MilestoneTitleCatalog::titles().contains(threshold) && recognizedAt <= instant && instant < expiresAt() &&
           recordingDayTotal >= threshold;
}

std::optional<VisibleMilestoneRecognition>
PersistedMilestoneRecognition::visibleValue(Instant instant, std::int64_t recordingDayTotal) const {
    if (!isVisible(instant, recordingDayTotal)) {
        return std::nullopt;
    }
    // The dereference depends on isVisible having found this threshold in the same catalog;
    // without that check, an unlisted threshold would dereference an empty optional.
    return VisibleMilestoneRecognition{threshold, *MilestoneTitleCatalog::title(threshold), recognizedAt, expiresAt(),
                                       isBannerHandled};
}

void to_json(nlohmann::json& json, const PersistedMilestoneRecognition& recognition) {
    json = {{"threshold", recognition.threshold},
            {"recognizedAt", recognition.recognizedAt},
            {"isBannerHandled", recognition.isBannerHandled}};
}

void from_json(const nlohmann::json& json, PersistedMilestoneRecognition& recognition) {
    recognition.threshold = Json::required<std::int64_t>(json, "threshold");
    recognition.recognizedAt = Json::required<Instant>(json, "recognizedAt");
    // A missing flag reads as not handled, so JSON without this key still decodes.
    recognition.isBannerHandled = Json::optional<bool>(json, "isBannerHandled").value_or(false);
}

bool VisibleMilestoneBanner::operator==(const VisibleMilestoneBanner& other) const {
    return Text::canonicallyEqual(summary, other.summary) &&
           Text::canonicallyEqual(shareActionLabel, other.shareActionLabel) &&
           Text::canonicallyEqual(closeActionLabel, other.closeActionLabel);
}

void to_json(nlohmann::json& json, const VisibleMilestoneBanner& banner) {
    json = {{"summary", banner.summary},
            {"shareActionLabel", banner.shareActionLabel},
            {"closeActionLabel", banner.closeActionLabel}};
}

// Fields are assigned one after another, so an exception partway leaves the earlier ones already
// overwritten.
void from_json(const nlohmann::json& json, VisibleMilestoneBanner& banner) {
    banner.summary = Json::required<std::string>(json, "summary");
    banner.shareActionLabel = Json::required<std::string>(json, "shareActionLabel");
    banner.closeActionLabel = Json::required<std::string>(json, "closeActionLabel");
}
