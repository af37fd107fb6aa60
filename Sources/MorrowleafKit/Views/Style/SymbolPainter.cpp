#include "Views/Style/SymbolPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Each symbol draws in a box of its own proportions, given in points for the point size; the pen is set.
struct Symbol {
    std::string_view name;
    // Width and height of the glyph as fractions of the point size.
    double width;
    double height;
    std::function<void(QPainter&, const QRectF&)> draw;
};

void chevron(QPainter& painter, const QRectF& box, bool pointsRight) {
    QPainterPath path;
    if (pointsRight) {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.right(), box.top());
        path.lineTo(box.left(), box.center().y());
        path.lineTo(box.right(), box.bottom());
    }
    painter.drawPath(path);
}

void doubleChevron(QPainter& painter, const QRectF& box, bool pointsRight) {
    const double width = box.width() * 0.55;
    chevron(painter, QRectF(box.left(), box.top(), width, box.height()), pointsRight);
    chevron(painter, QRectF(box.right() - width, box.top(), width, box.height()), pointsRight);
}

void chevronDown(QPainter& painter, const QRectF& box) {
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.center().x(), box.bottom());
    path.lineTo(box.right(), box.top());
    painter.drawPath(path);
}

// A symbol with a round badge at its bottom right: the symbol drawn around the badge, leaving a gap of one line
// width, then the badge's circle; its contents are drawn in the box it is given.
void withBadge(QPainter& painter, const QRectF& box, const std::function<void(const QRectF&)>& drawSymbol,
               const std::function<void(const QRectF&)>& drawBadge) {
    const double side = box.width() * 0.5;
    const QRectF circle(box.right() - side, box.bottom() - side, side, side);
    const double gap = painter.pen().widthF() * 1.5;
    QPainterPath visible;
    visible.addRect(box.adjusted(-side, -side, side, side));
    QPainterPath hole;
    hole.addEllipse(circle.adjusted(-gap, -gap, gap, gap));
    painter.save();
    painter.setClipPath(visible.subtracted(hole), Qt::IntersectClip);
    drawSymbol(box);
    painter.restore();
    painter.drawEllipse(circle);
    drawBadge(circle);
}

void calendarBadgeMinus(QPainter& painter, const QRectF& box) {
    withBadge(
        painter, box,
        [&painter](const QRectF& area) {
            const QRectF page(area.left(), area.top() + area.height() * 0.08, area.width() * 0.86,
                              area.height() * 0.84);
            const double radius = page.width() * 0.16;
            painter.drawRoundedRect(page, radius, radius);
            const double headerY = page.top() + page.height() * 0.28;
            painter.drawLine(QPointF(page.left(), headerY), QPointF(page.right(), headerY));
            for (const double ring : {0.3, 0.7}) {
                const double x = page.left() + page.width() * ring;
                painter.drawLine(QPointF(x, area.top()), QPointF(x, page.top() + page.height() * 0.12));
            }
        },
        [&painter](const QRectF& circle) {
            const double inset = circle.width() * 0.28;
            painter.drawLine(QPointF(circle.left() + inset, circle.center().y()),
                             QPointF(circle.right() - inset, circle.center().y()));
        });
}

void clockBadgeQuestionmark(QPainter& painter, const QRectF& box) {
    withBadge(
        painter, box,
        [&painter](const QRectF& area) {
            const QRectF face(area.left(), area.top(), area.width() * 0.86, area.height() * 0.86);
            painter.drawEllipse(face);
            const QPointF centre = face.center();
            painter.drawLine(centre, QPointF(centre.x(), face.top() + face.height() * 0.22));
            painter.drawLine(centre, QPointF(centre.x() + face.width() * 0.2, centre.y() + face.height() * 0.08));
        },
        [&painter](const QRectF& circle) {
            const double unit = circle.width();
            const double left = circle.left();
            const double top = circle.top();
            QPainterPath hook;
            hook.moveTo(left + unit * 0.36, top + unit * 0.38);
            hook.cubicTo(left + unit * 0.36, top + unit * 0.18, left + unit * 0.66, top + unit * 0.18,
                         left + unit * 0.64, top + unit * 0.38);
            hook.cubicTo(left + unit * 0.62, top + unit * 0.5, left + unit * 0.5, top + unit * 0.5, left + unit * 0.5,
                         top + unit * 0.6);
            painter.drawPath(hook);
            painter.drawPoint(QPointF(left + unit * 0.5, top + unit * 0.78));
        });
}

void gear(QPainter& painter, const QRectF& box) {
    const QPointF centre = box.center();
    const double outer = box.width() / 2;
    const double inner = outer * 0.78;
    const int teeth = 8;
    QPainterPath path;
    for (int tooth = 0; tooth < teeth; ++tooth) {
        const double step = 2 * std::numbers::pi / teeth;
        const double start = tooth * step;
        const double angles[4] = {start - step * 0.18, start - step * 0.12, start + step * 0.12, start + step * 0.18};
        const double radii[4] = {inner, outer, outer, inner};
        for (int corner = 0; corner < 4; ++corner) {
            const QPointF point(centre.x() + radii[corner] * std::cos(angles[corner]),
                                centre.y() + radii[corner] * std::sin(angles[corner]));
            if (tooth == 0 && corner == 0) {
                path.moveTo(point);
            } else {
                path.lineTo(point);
            }
        }
    }
    path.closeSubpath();
    painter.drawPath(path);
    const double hole = outer * 0.34;
    painter.drawEllipse(centre, hole, hole);
}

void shareArrow(QPainter& painter, const QRectF& box) {
    const double trayTop = box.top() + box.height() * 0.36;
    const double gap = box.width() * 0.22;
    QPainterPath tray;
    tray.moveTo(box.center().x() - gap, trayTop);
    tray.lineTo(box.left(), trayTop);
    tray.lineTo(box.left(), box.bottom());
    tray.lineTo(box.right(), box.bottom());
    tray.lineTo(box.right(), trayTop);
    tray.lineTo(box.center().x() + gap, trayTop);
    painter.drawPath(tray);
    const double x = box.center().x();
    painter.drawLine(QPointF(x, box.top()), QPointF(x, box.top() + box.height() * 0.64));
    const double head = box.width() * 0.26;
    QPainterPath arrow;
    arrow.moveTo(x - head, box.top() + head);
    arrow.lineTo(x, box.top());
    arrow.lineTo(x + head, box.top() + head);
    painter.drawPath(arrow);
}

void diagonalArrow(QPainter& painter, const QRectF& box) {
    painter.drawLine(box.bottomLeft(), box.topRight());
    QPainterPath head;
    head.moveTo(box.left() + box.width() * 0.3, box.top());
    head.lineTo(box.right(), box.top());
    head.lineTo(box.right(), box.top() + box.height() * 0.7);
    painter.drawPath(head);
}

void halfFilledCircle(QPainter& painter, const QRectF& box) {
    painter.drawEllipse(box);
    QPainterPath half;
    half.moveTo(box.center());
    half.arcTo(box, 90, 180);
    half.closeSubpath();
    painter.fillPath(half, painter.pen().color());
}

void checkmark(QPainter& painter, const QRectF& box) {
    QPainterPath path;
    path.moveTo(box.left(), box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.36, box.bottom());
    path.lineTo(box.right(), box.top());
    painter.drawPath(path);
}

void bulletList(QPainter& painter, const QRectF& box) {
    const double radius = box.height() * 0.14;
    painter.drawRoundedRect(box, radius, radius);
    for (int line = 0; line < 3; ++line) {
        const double y = box.top() + box.height() * (0.3 + 0.2 * line);
        const double dot = box.left() + box.width() * 0.24;
        painter.drawPoint(QPointF(dot, y));
        painter.drawLine(QPointF(box.left() + box.width() * 0.38, y), QPointF(box.right() - box.width() * 0.18, y));
    }
}

void trash(QPainter& painter, const QRectF& box) {
    const double lid = box.top() + box.height() * 0.18;
    painter.drawLine(QPointF(box.left(), lid), QPointF(box.right(), lid));
    painter.drawLine(QPointF(box.center().x() - box.width() * 0.18, box.top()),
                     QPointF(box.center().x() + box.width() * 0.18, box.top()));
    QPainterPath can;
    can.moveTo(box.left() + box.width() * 0.12, lid);
    can.lineTo(box.left() + box.width() * 0.2, box.bottom());
    can.lineTo(box.right() - box.width() * 0.2, box.bottom());
    can.lineTo(box.right() - box.width() * 0.12, lid);
    painter.drawPath(can);
    for (const double x : {0.4, 0.6}) {
        painter.drawLine(QPointF(box.left() + box.width() * x, lid + box.height() * 0.2),
                         QPointF(box.left() + box.width() * x, box.bottom() - box.height() * 0.14));
    }
}

void warningTriangle(QPainter& painter, const QRectF& box) {
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    painter.drawPath(triangle);
    const double x = box.center().x();
    painter.drawLine(QPointF(x, box.top() + box.height() * 0.38), QPointF(x, box.top() + box.height() * 0.66));
    painter.drawPoint(QPointF(x, box.top() + box.height() * 0.82));
}

void threeLines(QPainter& painter, const QRectF& box) {
    for (int line = 0; line < 3; ++line) {
        const double y = box.top() + box.height() * line / 2.0;
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
}

void plus(QPainter& painter, const QRectF& box) {
    painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
}

// A filled circle with a plus cut out of it.
void plusCircleFill(QPainter& painter, const QRectF& box) {
    QPainterPath circle;
    circle.addEllipse(box);
    const double arm = box.width() * 0.26;
    const double bar = box.width() * 0.1;
    QPainterPath cross;
    // The bars overlap in the middle; the even-odd rule would leave a hole there.
    cross.setFillRule(Qt::WindingFill);
    cross.addRect(QRectF(box.center().x() - arm, box.center().y() - bar / 2, 2 * arm, bar));
    cross.addRect(QRectF(box.center().x() - bar / 2, box.center().y() - arm, bar, 2 * arm));
    painter.fillPath(circle.subtracted(cross.simplified()), painter.pen().color());
}

// A pencil lying from the bottom-left (its point) to the top-right.
void pencil(QPainter& painter, const QRectF& box) {
    const double width = box.width() * 0.16;
    const QPointF tip(box.left(), box.bottom());
    const QPointF end(box.right(), box.top());
    const QPointF along = (end - tip) / std::hypot(end.x() - tip.x(), end.y() - tip.y());
    const QPointF normal(along.y(), -along.x());
    const QPointF neck = tip + along * box.width() * 0.3;
    QPainterPath body;
    body.moveTo(tip);
    body.lineTo(neck + normal * width);
    body.lineTo(end + normal * width);
    body.lineTo(end - normal * width);
    body.lineTo(neck - normal * width);
    body.closeSubpath();
    painter.drawPath(body);
}

// A filled circle with an exclamation mark cut out of it.
void exclamationCircleFill(QPainter& painter, const QRectF& box) {
    const double unit = box.width();
    QPainterPath circle;
    circle.addEllipse(box);
    QPainterPath mark;
    const double barWidth = unit * 0.11;
    mark.addRoundedRect(QRectF(box.center().x() - barWidth / 2, box.top() + unit * 0.22, barWidth, unit * 0.36),
                        barWidth / 2, barWidth / 2);
    mark.addEllipse(QPointF(box.center().x(), box.top() + unit * 0.73), unit * 0.07, unit * 0.07);
    painter.fillPath(circle.subtracted(mark), painter.pen().color());
}

const std::vector<Symbol>& symbols() {
    static const std::vector<Symbol> all = {{
        {"xmark", 0.62, 0.62,
         [](QPainter& painter, const QRectF& box) {
             painter.drawLine(box.topLeft(), box.bottomRight());
             painter.drawLine(box.topRight(), box.bottomLeft());
         }},
        {"chevron.left", 0.36, 0.66, [](QPainter& painter, const QRectF& box) { chevron(painter, box, false); }},
        {"chevron.right", 0.36, 0.66, [](QPainter& painter, const QRectF& box) { chevron(painter, box, true); }},
        {"chevron.left.2", 0.62, 0.66,
         [](QPainter& painter, const QRectF& box) { doubleChevron(painter, box, false); }},
        {"chevron.right.2", 0.62, 0.66,
         [](QPainter& painter, const QRectF& box) { doubleChevron(painter, box, true); }},
        {"chevron.down", 0.66, 0.36, chevronDown},
        {"calendar.badge.minus", 1.0, 0.92, calendarBadgeMinus},
        {"clock.badge.questionmark", 1.0, 1.0, clockBadgeQuestionmark},
        {"gearshape", 0.94, 0.94, gear},
        {"square.and.arrow.up", 0.74, 0.96, shareArrow},
        {"arrow.up.right", 0.56, 0.56, diagonalArrow},
        {"exclamationmark.circle.fill", 0.96, 0.96, exclamationCircleFill},
        {"exclamationmark.triangle", 1.0, 0.9, warningTriangle},
        {"minus", 0.62, 0.0,
         [](QPainter& painter, const QRectF& box) { painter.drawLine(box.topLeft(), box.topRight()); }},
        {"plus", 0.66, 0.66, plus},
        {"plus.circle.fill", 0.96, 0.96, plusCircleFill},
        {"checkmark", 0.7, 0.6, checkmark},
        {"circle.lefthalf.filled", 0.9, 0.9, halfFilledCircle},
        {"list.bullet.rectangle", 1.1, 0.86, bulletList},
        {"trash", 0.76, 0.9, trash},
        {"line.3.horizontal", 0.9, 0.6, threeLines},
        {"pencil", 0.8, 0.8, pencil},
    }};
    return all;
}

double strokeFactor(SymbolPainter::Weight weight) {
    switch (weight) {
    case SymbolPainter::Weight::light:
        return 0.065;
    case SymbolPainter::Weight::regular:
        return 0.085;
    case SymbolPainter::Weight::medium:
        return 0.1;
    case SymbolPainter::Weight::semibold:
        return 0.115;
    }
    return 0.085;
}

} // namespace

bool SymbolPainter::draw(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                         double pointSize, Weight weight) {
    for (const Symbol& symbol : symbols()) {
        if (symbol.name != name) {
            continue;
        }
        const QSizeF size(symbol.width * pointSize, symbol.height * pointSize);
        const QRectF glyph(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                           size.height());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, pointSize * strokeFactor(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        symbol.draw(painter, glyph);
        painter.restore();
        return true;
    }
    return false;
}

bool SymbolPainter::knows(std::string_view name) {
    for (const Symbol& symbol : symbols()) {
        if (symbol.name == name) {
            return true;
        }
    }
    return false;
}

QStringList SymbolPainter::names() {
    QStringList names;
    for (const Symbol& symbol : symbols()) {
        names.append(QString::fromLatin1(symbol.name.data(), static_cast<qsizetype>(symbol.name.size())));
    }
    return names;
}
