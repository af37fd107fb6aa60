#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;

// Another widget shown blurred in its place: it lies over that widget with the same geometry, takes no clicks and is
// no element. The picture is taken and blurred whole when the source is set, and looked at again at the next paint
// after `invalidate` (whoever knows that the source changed says so; the source is not looked at otherwise), so the
// blur is the same everywhere and a repaint only draws the picture. The blur works on a copy at a reduced
// resolution, which looks the same as a blur of the whole at full resolution; after `invalidate` only the part of
// that copy that really changed is blurred and stretched again. What lies behind the widget is painted first by
// `underlay`, which makes the view opaque; without one, what lies behind shows where the picture is clear.
class BlurredSnapshotView : public QWidget {
    Q_OBJECT

public:
    using Underlay = std::function<void(QPainter&, const QRectF&)>;

    BlurredSnapshotView(Underlay underlay, QWidget* parent);

    // `radius` as QGraphicsBlurEffect takes it; a radius of 0 shows the source sharp, a null source the underlay alone.
    void setSource(QWidget* source, double radius);
    QWidget* source() const { return m_source; }
    double radius() const { return m_radius; }
    // The source changed: a new picture at the next paint.
    void invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Brings the picture up to date with the source; returns the part of the widget whose picture changed.
    QRect takePicture();

    Underlay m_underlay;
    QPointer<QWidget> m_source;
    double m_radius = 0;
    bool m_isStale = true;
    // The source at the working scale, sharp and blurred, and the blurred copy stretched to the widget's pixels.
    QImage m_sharp;
    QImage m_spare;
    QImage m_soft;
    QImage m_blurred;
};
