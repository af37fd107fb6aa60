#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QWidget>

class QPainter;

// The page background: the base colour with a lavender glow at the top left and a mint glow at the top right, each
// sized by the area's diagonal. Takes no input and is hidden from accessibility.
class CalendarHomeBackground : public QWidget {
    Q_OBJECT

public:
    explicit CalendarHomeBackground(QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};
