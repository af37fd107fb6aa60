#pragma once

#include <QImage>
#include <QSize>

// Memory for the pictures of a whole page (a fade's picture of a page, the blur behind a layer). Such a picture is
// made when a layer opens or a page fades and let go when it ends, so its memory is fresh each time, and touching
// fresh memory a small page at a time costs more than drawing into it (about 13 ms for a 1360 × 780 picture on a
// virtual machine). A picture of a large page or more is laid on large pages where the system offers them; when it
// goes, its memory is kept ten seconds for the next picture of the same size (a layer opened again, the next day's
// records) and then given back to the system.
namespace PictureMemory {

// An image of `pixels` in `format`, its content undefined, as QImage(pixels, format) would make it. Null when the
// memory cannot be had.
QImage image(QSize pixels, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// `source` within `area` (clipped to it) in memory of the same kind.
QImage copy(const QImage& source, const QRect& area);

} // namespace PictureMemory
