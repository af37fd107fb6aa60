#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QGraphicsEffect>
#include <QImage>
#include <optional>

class QWidget;

// A widget shown at an opacity as a picture of it taken when the fade starts: a frame of the fade draws that picture
// and nothing else, instead of painting the widget's whole tree again (and the widget's children may carry effects
// of their own, which are never painted inside this one). The widget keeps its place, size and elements; changes of
// its content during the fade show when the fade ends.
class PictureOpacityEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    // An opacity shows `widget` faded (taking the picture when it is not faded yet); none shows it as it is again.
    static void apply(QWidget* widget, std::optional<double> opacity);

    explicit PictureOpacityEffect(QImage picture, QObject* parent = nullptr);

    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

protected:
    void draw(QPainter* painter) override;

private:
    QImage m_picture;
    double m_opacity = 1;
};
