/*
 * Reads JSON values strictly and writes them back as values or text. A reader checks the value's
 * type before converting it, and a wrong type ends in `mismatch`, which throws a JsonDecodingError
 * with an empty path. The templates that know the key or index catch that error and rethrow it
 * through `inside`, so the path grows from the innermost key outwards while the reason stays the
 * same. The functions share no state.
 */
#include "Platform/Json.h"

#include <QUrl>
#include <cmath>

namespace {

std::string describe(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::boolean:
        return "a Boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "an integer";
    case nlohmann::json::value_t::number_float:
        return "a number with a fraction";
    default:
        return "an unsupported value";
    }
}

// Being [[noreturn]], it lets `integer` end on this call without a return value.
[[noreturn]] void mismatch(const nlohmann::json& json, const char* expected) {
    throw JsonDecodingError({}, std::string("expected ") + expected + ", found " + describe(json));
}

} // namespace

// The base class is initialised before the members, so the message is built from `path` and
// `reason` before they are moved from.
JsonDecodingError::JsonDecodingError(std::string path, std::string reason)
    : std::runtime_error(path.empty() ? "Invalid JSON: " + reason : "Invalid JSON at \"" + path + "\": " + reason),
      m_path(std::move(path)), m_reason(std::move(reason)) {}

// Builds a new error because the message is fixed at construction. A failure in element 1 of
// "items" passes here as "1", then as "items.1".
JsonDecodingError JsonDecodingError::inside(std::string_view key) const {
    std::string path(key);
    if (!m_path.empty()) {
        path += "." + m_path;
    }
    return JsonDecodingError(path, m_reason);
}

namespace Json {

double number(const nlohmann::json& json) {
    if (!json.is_number()) {
        mismatch(json, "a number");
    }
    return json.get<double>();
}

std::int64_t integer(const nlohmann::json& json) {
    // Must come before the is_number_integer test, which is also true for unsigned values: one
    // above the signed maximum would otherwise be converted without a range check.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw JsonDecodingError({}, "the number " + std::to_string(value) + " is out of range");
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    if (json.is_number_float()) {
        // 3.0 is a whole number and reads as 3, as the platform's decoder does; 3.5 is not.
        const double value = json.get<double>();
        // The upper bound is exclusive because the literal rounds to 2^63, one more than the
        // largest int64, and casting that would be undefined. The lower bound, -2^63, fits exactly
        // and is let in.
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2233720368547758e18 &&
            value < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(value);
        }
    }
    mismatch(json, "an integer");
}

bool boolean(const nlohmann::json& json) {
    if (!json.is_boolean()) {
        mismatch(json, "a Boolean");
    }
    return json.get<bool>();
}

std::string string(const nlohmann::json& json) {
    if (!json.is_string()) {
        mismatch(json, "a string");
    }
    return json.get<std::string>();
}

QByteArray base64(const nlohmann::json& json) {
    const std::string text = string(json);
    // Without the abort option Qt skips invalid characters and returns whatever is left.
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw JsonDecodingError({}, "expected Base64 text");
    }
    return *decoded;
}

std::filesystem::path fileURL(const nlohmann::json& json) {
    const std::string text = string(json);
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || text.empty()) {
        throw JsonDecodingError({}, "\"" + text + "\" is not a valid URL");
    }
    if (url.isLocalFile()) {
        return std::filesystem::path(url.toLocalFile().toStdString());
    }
    // A bare absolute path is taken as it stands, with no decoding. Relative paths and other
    // schemes fall through to the error.
    if (url.scheme().isEmpty() && text.front() == '/') {
        return std::filesystem::path(text);
    }
    throw JsonDecodingError({}, "\"" + text + "\" is not a file URL");
}

void requireObject(const nlohmann::json& json) {
    if (!json.is_object()) {
        mismatch(json, "an object");
    }
}

nlohmann::json base64Value(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

std::string fileURLText(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

nlohmann::json fileURLValue(const std::filesystem::path& path) {
    return fileURLText(path);
}

std::pair<std::string, nlohmann::json> payloadCase(const nlohmann::json& json,
                                                   std::span<const std::string_view> caseNames) {
    requireObject(json);
    const nlohmann::json* found = nullptr;
    std::string foundName;
    // Looks up the known names rather than walking the object's keys, so two known cases are an
    // error while an unknown key beside one is not.
    for (const auto name : caseNames) {
        const auto entry = json.find(name);
        if (entry == json.end()) {
            continue;
        }
        if (found != nullptr) {
            throw JsonDecodingError({}, "Invalid number of keys found, expected one.");
        }
        found = &*entry;
        foundName = std::string(name);
    }
    if (found == nullptr) {
        throw JsonDecodingError({}, "Invalid number of keys found, expected one.");
    }
    if (!found->is_object()) {
        // Starts the path with the case name, since the fault lies in its value and not in the
        // enclosing object.
        throw JsonDecodingError(foundName, "expected an object, found " + describe(*found));
    }
    return {foundName, *found};
}

nlohmann::json payloadCaseValue(std::string_view caseName, nlohmann::json fields) {
    nlohmann::json object = nlohmann::json::object();
    object[std::string(caseName)] = std::move(fields);
    return object;
}

nlohmann::json parse(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw JsonDecodingError({}, std::string("the text is not valid JSON (") + error.what() + ")");
    }
}

std::string pretty(const nlohmann::json& json) {
    // Non-ASCII text stays as UTF-8, and invalid bytes become the replacement character where the
    // default handler would throw.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string compact(const nlohmann::json& json) {
    // An indent of -1 leaves out line breaks; even 0 would insert them.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Json
