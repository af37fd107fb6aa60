#pragma once

#include "Views/Readers/ViewAccessibility.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace ShareMonthPreviewParts {

// The picture itself: one element labelled with the month's content, drawn scaled to its frame with rounded
// corners and a fine white border.
class Artwork : public QWidget, public AccessibleView {
public:
    static constexpr double cornerRadius = 20;

    explicit Artwork(QWidget* parent);

    void setImage(const QImage& image);

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QPixmap m_scaled;
};

} // namespace ShareMonthPreviewParts
