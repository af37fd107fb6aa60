#include "Views/Style/GaussianBlur.h"

#include <QImage>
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

} // namespace

void GaussianBlur::apply(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    const int channels = image.depth() / 8;
    QImage scratch(image.size(), image.format());
    const int width = image.width();
    const int height = image.height();
    const auto stride = static_cast<int>(image.bytesPerLine());
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < height; ++y) {
            for (int channel = 0; channel < channels; ++channel) {
                boxBlurLine(image.constScanLine(y) + channel, scratch.scanLine(y) + channel, width, channels, radius);
            }
        }
        for (int x = 0; x < width * channels; ++x) {
            boxBlurLine(scratch.constBits() + x, image.bits() + x, height, stride, radius);
        }
    }
}
