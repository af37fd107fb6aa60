/*
 * Makes random identifiers and converts them between 16 raw bytes, hyphenated text and JSON. JSON
 * goes through the text form both ways, so `fromString` decides what decoding accepts. Reading
 * takes either letter case but writing uses upper case, so lower-case input comes back changed in
 * text though equal in value.
 */
#include "Platform/Uuid.h"

#include "Platform/Json.h"

#include <QUuid>
#include <cstring>

namespace {

// Gives -1 for a character that is no hexadecimal digit, which the caller must check before
// combining digits.
int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

} // namespace

Uuid Uuid::random() {
    // The RFC 4122 form is 16 bytes in the order the text shows them, so they can be copied as
    // they are.
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), raw.constData(), bytes.size());
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    // The fixed length keeps the reads below in range: the last pair starts at position 34, and
    // the 32 digits fill exactly 16 bytes.
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t position = 0; position < text.size();) {
        if (position == 8 || position == 13 || position == 18 || position == 23) {
            if (text[position] != '-') {
                return std::nullopt;
            }
            ++position;
            continue;
        }
        const int high = hexValue(text[position]);
        const int low = hexValue(text[position + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
        position += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < m_bytes.size(); ++index) {
        // A hyphen before bytes 4, 6, 8 and 10 lands at text positions 8, 13, 18 and 23, where
        // `fromString` expects it.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text.push_back('-');
        }
        text.push_back(digits[m_bytes[index] >> 4]);
        text.push_back(digits[m_bytes[index] & 0x0F]);
    }
    return text;
}

std::size_t std::hash<Uuid>::operator()(const Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    // Multiplying one half first makes the halves count differently; a plain XOR would give 0 for
    // every identifier whose two halves are equal.
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}

void to_json(nlohmann::json& json, const Uuid& uuid) {
    json = uuid.uuidString();
}

void from_json(const nlohmann::json& json, Uuid& uuid) {
    const std::string text = Json::string(json);
    const auto parsed = Uuid::fromString(text);
    if (!parsed) {
        throw JsonDecodingError({}, "\"" + text + "\" is not a UUID");
    }
    // Assigned only after parsing succeeded, so a throw leaves the caller's value as it was.
    uuid = *parsed;
}
