/*
 * Paints the base colour and two corner glows into an image and copies that image on later calls.
 * paint() looks for an image of the wanted pixel size and ratio, has draw() make one if there is
 * none, and places it at the area's corner. The images are shared by all callers.
 */
#include "Views/Style/CalendarHomeBackground.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// `unitCentre` is a fraction of the area, (0, 0) being the top left and (1, 1) the bottom right;
// `radius` is in the painter's units.
void glow(QPainter& painter, const QRectF& area, const char* hex, double opacity, QPointF unitCentre, double radius) {
    const QPointF centre(area.left() + unitCentre.x() * area.width(), area.top() + unitCentre.y() * area.height());
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, CalendarHomeStyle::color(hex, opacity));
    // Beyond the radius a gradient continues its last stop, so full transparency here leaves the
    // rest of the area untouched.
    gradient.setColorAt(1, CalendarHomeStyle::color(hex, 0));
    painter.fillRect(area, gradient);
}

void draw(QPainter& painter, const QRectF& area) {
    const double diagonal = std::hypot(area.width(), area.height());
    painter.fillRect(area, CalendarHomeStyle::background());
    if (diagonal <= 0) {
        return;
    }
    // An area of 800 by 600 has a diagonal of 1000, so this glow has radius 230 around (32, 0) and
    // the next 220 around (800, 18).
    glow(painter, area, "#E3DCFF", 0.75, QPointF(0.04, 0), 0.23 * diagonal);
    glow(painter, area, "#D6EEE1", 0.7, QPointF(1.0, 0.03), 0.22 * diagonal);
}

} // namespace

namespace CalendarHomeBackground {

// Two gradients over the whole window cost more than a page's content: the background is drawn once for each size
// and then copied.
void paint(QPainter& painter, const QRectF& area) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (area.size() * ratio).toSize();
    if (pixels.isEmpty()) {
        return;
    }
    struct Drawn {
        QSize pixels;
        qreal ratio = 1;
        QImage image;
    };
    // The window's content and its pages: a few sizes at a time.
    static std::deque<Drawn> drawn;
    // The ratio is compared too: 800 by 600 pixels is a 400 by 300 area at ratio 2 but a larger
    // one at ratio 1.
    auto found = std::find_if(drawn.begin(), drawn.end(),
                              [&](const Drawn& entry) { return entry.pixels == pixels && entry.ratio == ratio; });
    if (found == drawn.end()) {
        const bool opaque = CalendarHomeStyle::background().alpha() == 255;
        QImage image(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that draw() works in the area's units and not in pixels.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            // Drawn from the origin, so one image serves areas of equal size at different
            // positions.
            draw(imagePainter, QRectF(QPointF(0, 0), area.size()));
        }
        drawn.push_front({pixels, ratio, std::move(image)});
        // Drops the image made longest ago; being found does not move an entry forward.
        if (drawn.size() > 4) {
            drawn.pop_back();
        }
        // push_front invalidates a deque's iterators, so the earlier one cannot be used.
        found = drawn.begin();
    }
    painter.drawImage(area.topLeft(), found->image);
}

} // namespace CalendarHomeBackground
