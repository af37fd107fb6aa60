#pragma once

#include "Views/Widgets/AccessibleWidget.h"

#include <QImage>
#include <QRectF>
#include <QSize>

class FontTextLabel;
class ProgressSpinner;

namespace ShareMonthPreviewParts {

class Artwork;

// The picture's area: a soft gradient with the picture fitted in it, or the waiting or the error state.
class Stage : public AccessibleWidget {
public:
    static constexpr double cornerRadius = 24;

    explicit Stage(QWidget* parent);

    // The first that applies: the picture, the error, the waiting state.
    void setContent(const QImage& image, const QString& imageLabel, bool hasFailed);
    QRectF artworkFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    Artwork* m_artwork;
    AccessibleWidget* m_error;
    FontTextLabel* m_errorTitle;
    FontTextLabel* m_errorDetail;
    AccessibleWidget* m_loading;
    ProgressSpinner* m_spinner;
    FontTextLabel* m_loadingText;
    bool m_hasImage = false;
    QSize m_imageSize;
};

} // namespace ShareMonthPreviewParts
