/*
 * Converts colours between stored hexadecimal text, components from 0 to 1 and Qt's QColor.
 * Reading falls back to black, whereas writing and converting from QColor can give nothing.
 * Clamping happens only when text is written, so components outside the range survive until then.
 */
#include "Presentation/Records/ActivityColor.h"

#include "Core/IntegerText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// An unsigned 64-bit number in base 16 with an optional sign; a minus sign is allowed only before zero.
std::optional<std::uint64_t> parseUnsignedHex(std::string_view text) {
    const auto parsed = parseSignedMagnitude(text, 16);
    if (!parsed || (parsed->isNegative && parsed->magnitude != 0)) {
        return std::nullopt;
    }
    return parsed->magnitude;
}

int componentByte(double component) {
    if (component <= 0) {
        return 0;
    }
    // Rounds to the nearest byte: 0.5 gives 127.5 and so 128, and anything above 1 gives 255.
    return static_cast<int>(std::round(std::min(component, 1.0) * 255.0));
}

} // namespace

ActivityColor ActivityColor::fromActivityHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    // Short text is not expanded: "#F00" is 0x000F00, so red is 0 and green 15. In "#FF112233" the
    // leading FF is masked away.
    const std::uint64_t value = parseUnsignedHex(text).value_or(0);
    return ActivityColor{static_cast<double>((value >> 16) & 0xFF) / 255.0,
                         static_cast<double>((value >> 8) & 0xFF) / 255.0, static_cast<double>(value & 0xFF) / 255.0,
                         1.0};
}

std::optional<std::string> ActivityColor::activityHex() const {
    // Must come before `componentByte`, whose comparisons let NaN through to an integer cast that
    // is undefined for it.
    if (std::isnan(red) || std::isnan(green) || std::isnan(blue)) {
        return std::nullopt;
    }
    // Seven characters and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", componentByte(red), componentByte(green), componentByte(blue));
    return std::string(text);
}

QColor ActivityColor::qColor() const {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(opacity));
}

std::optional<ActivityColor> ActivityColor::fromQColor(const QColor& color) {
    if (!color.isValid()) {
        return std::nullopt;
    }
    // Extended RGB keeps components outside 0...1, which formatting then clamps.
    const QColor rgb = color.toExtendedRgb();
    return ActivityColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor activityQColor(std::string_view activityHex) {
    return ActivityColor::fromActivityHex(activityHex).qColor();
}
