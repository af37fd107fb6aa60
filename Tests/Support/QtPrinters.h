#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <ostream>

// How GoogleTest prints these values in a failed comparison: as text rather than their bytes.
void PrintTo(const QString& text, std::ostream* stream);
void PrintTo(const QRectF& rect, std::ostream* stream);
void PrintTo(const QSize& size, std::ostream* stream);
