/*
 * Turns hex strings into colours and holds the shared palette. Each palette colour with its own
 * value is built at its first call and then returned by reference, so the string is parsed once
 * and the reference stays valid while the program runs.
 */
#include "Views/Style/CalendarHomeStyle.h"

#include "Presentation/Records/ActivityColor.h"

QColor CalendarHomeStyle::color(std::string_view activityHex, double opacity) {
    return withOpacity(activityQColor(activityHex), opacity);
}

QColor CalendarHomeStyle::withOpacity(const QColor& color, double opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

const QColor& CalendarHomeStyle::background() {
    static const QColor value = color("#F7F6F3");
    return value;
}

const QColor& CalendarHomeStyle::ink() {
    static const QColor value = color("#353540");
    return value;
}

const QColor& CalendarHomeStyle::separator() {
    static const QColor value = color("#E4E2E6");
    return value;
}

const QColor& CalendarHomeStyle::accent() {
    static const QColor value = color("#71689D");
    return value;
}

const QColor& CalendarHomeStyle::accentBorder() {
    static const QColor value = color("#B7ADE0");
    return value;
}

const QColor& CalendarHomeStyle::pageSwitcherSurface() {
    static const QColor value = color("#E9E8EA");
    return value;
}

const QColor& CalendarHomeStyle::segmentedSurface() {
    static const QColor value = color("#EFEDEF");
    return value;
}

const QColor& CalendarHomeStyle::selectedDay() {
    static const QColor value = color("#E6E3FB");
    return value;
}

const QColor& CalendarHomeStyle::holiday() {
    static const QColor value = color("#D64550");
    return value;
}

// An alias: changing the holiday colour changes this one too.
const QColor& CalendarHomeStyle::today() {
    return holiday();
}

const QColor& CalendarHomeStyle::mutedSurfaceColor() {
    static const QColor value = color("#EFEEEC");
    return value;
}

// The translucent form of mutedSurfaceColor, whose alpha it multiplies by 0.75; what lies beneath
// shows through, so the result depends on the backdrop.
const QColor& CalendarHomeStyle::mutedSurface() {
    static const QColor value = withOpacity(mutedSurfaceColor(), 0.75);
    return value;
}
