#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* stream) {
    *stream << ::testing::PrintToString(text.toStdString());
}

void PrintTo(const QRectF& rect, std::ostream* stream) {
    *stream << "QRectF(" << rect.x() << ", " << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}

void PrintTo(const QSize& size, std::ostream* stream) {
    *stream << "QSize(" << size.width() << "x" << size.height() << ")";
}
