#pragma once

#include <string>

class QPainter;
class QRectF;

// One activity's progress on the day as a thin pill: a white track and, over it, the activity's colour across the
// share of the width that the progress gives (0, a half or all of it).
struct DateRecordingProgressPill {
    static constexpr double height = 8;

    std::string colorHex;
    double progress = 0;

    void paint(QPainter& painter, const QRectF& rect) const;
};
