#pragma once

#include <QColor>
#include <string_view>

// The application's named colours, each made once from its colour text and shared for the process.
class CalendarHomeStyle {
public:
    static const QColor& background();
    static const QColor& ink();
    static const QColor& separator();
    static const QColor& accent();
    static const QColor& accentBorder();
    static const QColor& pageSwitcherSurface();
    static const QColor& segmentedSurface();
    static const QColor& selectedDay();
    static const QColor& holiday();
    static const QColor& today();
    static const QColor& mutedSurfaceColor();
    static const QColor& mutedSurface();

    // A fixed interface colour: its colour text at an opacity.
    static QColor color(std::string_view activityHex, double opacity = 1);
    static QColor withOpacity(const QColor& color, double opacity);
};
