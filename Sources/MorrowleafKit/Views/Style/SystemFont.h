#pragma once

#include "Shell/CalendarHomeTypography.h"

#include <QApplication>
#include <QFont>
#include <cmath>

// The platform's system font at a size in points (the screen's logical pixels) and a weight: activity names, symbols
// and the other texts that are not set in the application's own faces. Inter from the resource bundle stands in
// for it, else the application's default font.
inline QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    if (const QString family = CalendarHomeTypography::systemFontFamily(); !family.isEmpty()) {
        font.setFamilies({family});
    }
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}
