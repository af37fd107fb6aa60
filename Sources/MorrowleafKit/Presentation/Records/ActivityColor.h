#pragma once

#include <QColor>
#include <optional>
#include <string>
#include <string_view>

// An activity or style colour: sRGB components from 0 to 1. Colours are written as "#" and six upper-case
// hexadecimal digits.
struct ActivityColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // Reads any text leniently and never fails: one leading "#" is dropped, the rest is read as an unsigned
    // 64-bit hexadecimal number (an optional sign, digits only) whose low 24 bits are red, green and blue.
    // Unreadable text is black. Whether a text is an acceptable stored colour is decided elsewhere.
    static ActivityColor fromActivityHex(std::string_view text);
    // The canonical "#RRGGBB" text; components are clamped to 0...1 and the opacity is ignored. Absent when a
    // component is not a number.
    std::optional<std::string> activityHex() const;

    // For the views. An invalid QColor has no sRGB form.
    QColor qColor() const;
    static std::optional<ActivityColor> fromQColor(const QColor& color);

    bool operator==(const ActivityColor&) const = default;
};

// The colour a view draws for a colour text.
QColor activityQColor(std::string_view activityHex);
