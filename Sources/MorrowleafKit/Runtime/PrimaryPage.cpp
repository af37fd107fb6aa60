#include "Runtime/PrimaryPage.h"

#include "Platform/Json.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<PrimaryPage, std::string_view>, 2> primaryPageNames = {{
    {PrimaryPage::activity, "activity"},
    {PrimaryPage::calendar, "calendar"},
}};

} // namespace

std::string_view rawValue(PrimaryPage page) {
    return page == PrimaryPage::activity ? "activity" : "calendar";
}

std::optional<PrimaryPage> primaryPage(std::string_view rawValue) {
    for (const auto& [page, name] : primaryPageNames) {
        if (name == rawValue) {
            return page;
        }
    }
    return std::nullopt;
}

std::string_view label(PrimaryPage page) {
    return page == PrimaryPage::activity ? "Activities" : "Calendar";
}

void to_json(nlohmann::json& json, PrimaryPage page) {
    json = rawValue(page);
}

void from_json(const nlohmann::json& json, PrimaryPage& page) {
    page = Json::enumeration(json, primaryPageNames);
}
