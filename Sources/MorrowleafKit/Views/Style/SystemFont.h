#pragma once

#include "Presentation/Shell/CalendarHomeTypography.h"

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

// `font` for showing `text`: a text in a script whose letters the face cannot order and join takes an installed face
// that can (CalendarHomeTypography::shapingFamily), at the same size and weight.
inline QFont fontFor(QFont font, const QString& text) {
    if (const QString family = CalendarHomeTypography::shapingFamily(text, font.family()); family != font.family()) {
        font.setFamilies({family});
    }
    return font;
}
