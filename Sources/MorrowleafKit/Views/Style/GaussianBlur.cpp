#include "Views/Style/GaussianBlur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sizes of three box blurs that together approach a Gaussian of `sigma`.
std::vector<int> boxSizes(double sigma) {
    const int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double idealCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::round(idealCount));
    std::vector<int> sizes;
    for (int pass = 0; pass < passes; ++pass) {
        sizes.push_back(pass < lowerCount ? lower : upper);
    }
    return sizes;
}

void boxBlurLine(const uchar* source, uchar* target, int count, int stride, int radius) {
    if (radius <= 0) {
        for (int index = 0; index < count; ++index) {
            target[index * stride] = source[index * stride];
        }
        return;
    }
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int index = -radius; index <= radius; ++index) {
        if (index >= 0 && index < count) {
            sum += source[index * stride];
        }
    }
    for (int index = 0; index < count; ++index) {
        target[index * stride] = static_cast<uchar>((sum + window / 2) / window);
        const int leaving = index - radius;
        const int entering = index + radius + 1;
        if (leaving >= 0) {
            sum -= source[leaving * stride];
        }
        if (entering < count) {
            sum += source[entering * stride];
        }
    }
}

// The same box blur down every column at once, a row at a time, so that memory is read in order.
void boxBlurColumns(const QImage& source, QImage& target, int radius) {
    const int height = source.height();
    const auto count = static_cast<std::size_t>(source.width() * (source.depth() / 8));
    if (radius <= 0) {
        for (int y = 0; y < height; ++y) {
            std::copy_n(source.constScanLine(y), count, target.scanLine(y));
        }
        return;
    }
    const int window = 2 * radius + 1;
    std::vector<int> sums(count, 0);
    for (int y = 0; y <= radius && y < height; ++y) {
        const uchar* row = source.constScanLine(y);
        for (std::size_t x = 0; x < count; ++x) {
            sums[x] += row[x];
        }
    }
    for (int y = 0; y < height; ++y) {
        uchar* out = target.scanLine(y);
        for (std::size_t x = 0; x < count; ++x) {
            out[x] = static_cast<uchar>((sums[x] + window / 2) / window);
        }
        if (y - radius >= 0) {
            const uchar* leaving = source.constScanLine(y - radius);
            for (std::size_t x = 0; x < count; ++x) {
                sums[x] -= leaving[x];
            }
        }
        if (y + radius + 1 < height) {
            const uchar* entering = source.constScanLine(y + radius + 1);
            for (std::size_t x = 0; x < count; ++x) {
                sums[x] += entering[x];
            }
        }
    }
}

} // namespace

void GaussianBlur::apply(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    const int channels = image.depth() / 8;
    QImage scratch(image.size(), image.format());
    const int width = image.width();
    const int height = image.height();
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < height; ++y) {
            const uchar* source = image.constScanLine(y);
            uchar* target = scratch.scanLine(y);
            for (int channel = 0; channel < channels; ++channel) {
                boxBlurLine(source + channel, target + channel, width, channels, radius);
            }
        }
        boxBlurColumns(scratch, image, radius);
    }
}
