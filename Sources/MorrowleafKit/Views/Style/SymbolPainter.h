#pragma once

#include <QColor>
#include <QRectF>
#include <QStringList>
#include <string_view>

class QPainter;

// The system symbols the views name ("xmark", "gearshape", "square.and.arrow.up", ...), drawn as line art at the
// size and weight of the system font they would be set in, centred in a box. Views add the symbols they need here.
class SymbolPainter {
public:
    enum class Weight { light, regular, medium, semibold };

    // False, drawing nothing, for a name it does not know.
    static bool draw(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, double pointSize,
                     Weight weight = Weight::regular);
    static bool knows(std::string_view name);
    static QStringList names();
};
