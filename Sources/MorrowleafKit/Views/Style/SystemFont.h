#pragma once

#include <QApplication>
#include <QFont>
#include <cmath>

// The platform's system font at a size in points (the screen's logical pixels) and a weight: activity names, symbols
// and the other texts that are not set in the application's own faces.
inline QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}
