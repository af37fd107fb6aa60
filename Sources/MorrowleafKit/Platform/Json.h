#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// A JSON value that does not have the shape a type expects. The path names where, the reason what.
class JsonDecodingError : public std::runtime_error {
public:
    JsonDecodingError(std::string path, std::string reason);

    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

    // The same error seen from the object that holds `key`.
    JsonDecodingError inside(std::string_view key) const;

private:
    std::string m_path;
    std::string m_reason;
};

namespace Json {

template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};

template <typename T> std::vector<T> list(const nlohmann::json& json);

// Strict readers of single values: a wrong type is a JsonDecodingError, never a silent conversion.
double number(const nlohmann::json& json);
std::int64_t integer(const nlohmann::json& json);
bool boolean(const nlohmann::json& json);
std::string string(const nlohmann::json& json);
QByteArray base64(const nlohmann::json& json);
std::filesystem::path fileURL(const nlohmann::json& json);
void requireObject(const nlohmann::json& json);

nlohmann::json base64Value(const QByteArray& bytes);
nlohmann::json fileURLValue(const std::filesystem::path& path);
std::string fileURLText(const std::filesystem::path& path);

// Reads one value of type T; types of our own decode through their from_json.
template <typename T> T read(const nlohmann::json& json) {
    if constexpr (std::is_same_v<T, bool>) {
        return boolean(json);
    } else if constexpr (std::is_integral_v<T>) {
        const std::int64_t value = integer(json);
        if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (value > 0 &&
             static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
            throw JsonDecodingError({}, "the number " + std::to_string(value) + " is out of range");
        }
        return static_cast<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(number(json));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return string(json);
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return base64(json);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return json;
    } else if constexpr (IsVector<T>::value) {
        return list<typename T::value_type>(json);
    } else {
        try {
            return json.get<T>();
        } catch (const JsonDecodingError&) {
            throw;
        } catch (const nlohmann::json::exception& error) {
            throw JsonDecodingError({}, error.what());
        }
    }
}

// A required key: missing is an error, and so is null.
template <typename T> T required(const nlohmann::json& object, std::string_view key) {
    requireObject(object);
    const auto found = object.find(key);
    if (found == object.end()) {
        throw JsonDecodingError({}, "the required key \"" + std::string(key) + "\" is missing");
    }
    try {
        return read<T>(*found);
    } catch (const JsonDecodingError& error) {
        throw error.inside(key);
    }
}

// An optional key: absent and null both read as absent.
template <typename T> std::optional<T> optional(const nlohmann::json& object, std::string_view key) {
    requireObject(object);
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    try {
        return read<T>(*found);
    } catch (const JsonDecodingError& error) {
        throw error.inside(key);
    }
}

// Reads a whole list, naming the failing element's index in the error path.
template <typename T> std::vector<T> list(const nlohmann::json& json) {
    if (!json.is_array()) {
        throw JsonDecodingError({}, "expected an array");
    }
    std::vector<T> values;
    values.reserve(json.size());
    for (std::size_t index = 0; index < json.size(); ++index) {
        try {
            values.push_back(read<T>(json[index]));
        } catch (const JsonDecodingError& error) {
            throw error.inside(std::to_string(index));
        }
    }
    return values;
}

template <typename T> void putOptional(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) {
        object[key] = *value;
    }
}

// An enumeration with payloads is an object with exactly one key, the case name, holding its fields.
// Returns the case name found among `caseNames` and its value; keys that are no case names are ignored.
std::pair<std::string, nlohmann::json> payloadCase(const nlohmann::json& json,
                                                   std::span<const std::string_view> caseNames);
inline std::pair<std::string, nlohmann::json> payloadCase(const nlohmann::json& json,
                                                          std::initializer_list<std::string_view> caseNames) {
    return payloadCase(json, std::span<const std::string_view>(caseNames.begin(), caseNames.size()));
}
// The JSON of a case: {"name": fields}; a case without payload has an empty object.
nlohmann::json payloadCaseValue(std::string_view caseName, nlohmann::json fields = nlohmann::json::object());

// An enumeration without payloads is its case name; any other text is an error.
template <typename Enum, std::size_t Count>
Enum enumeration(const nlohmann::json& json, const std::array<std::pair<Enum, std::string_view>, Count>& names) {
    const std::string text = string(json);
    for (const auto& [value, name] : names) {
        if (name == text) {
            return value;
        }
    }
    throw JsonDecodingError({}, "\"" + text + "\" is not a valid value");
}

// Parses JSON text; a syntax error is a JsonDecodingError.
nlohmann::json parse(std::string_view text);

// Pretty-printed with sorted keys, as files meant for people are written.
std::string pretty(const nlohmann::json& json);
// One line, as values passed in environment variables are written.
std::string compact(const nlohmann::json& json);

} // namespace Json
