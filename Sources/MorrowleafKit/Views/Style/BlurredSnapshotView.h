#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;

// Another widget shown blurred in its place: it lies over that widget with the same geometry, takes no clicks and is
// no element. The whole widget is rendered and blurred at once whenever any part of it is repainted, so the blur is
// the same everywhere; Qt's graphics effect blurs only the part being repainted, which shows as patches on screen
// and as stripes in a grab. What lies behind the widget is painted first by `underlay`: the view is opaque.
class BlurredSnapshotView : public QWidget {
    Q_OBJECT

public:
    using Underlay = std::function<void(QPainter&, const QRectF&)>;

    BlurredSnapshotView(Underlay underlay, QWidget* parent);

    // `radius` as QGraphicsBlurEffect takes it; a null source or a radius of 0 shows the underlay alone.
    void setSource(QWidget* source, double radius);
    QWidget* source() const { return m_source; }
    double radius() const { return m_radius; }

    // The image blurred whole, edges fading into transparency, as QGraphicsBlurEffect's quality blur does.
    static QImage blurred(const QImage& image, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage rendered() const;

    Underlay m_underlay;
    QPointer<QWidget> m_source;
    double m_radius = 0;
    QImage m_rendered;
    QImage m_blurred;
};
