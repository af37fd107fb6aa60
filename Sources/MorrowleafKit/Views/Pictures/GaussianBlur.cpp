/*
 * Blurs an image in place by three rounds of box averaging. The standard deviation is first turned
 * into three odd window widths; each round then averages along the rows into a scratch image and
 * down the columns back into the caller's, so the result ends up where it started. Both averages
 * slide a running sum, so the work per pixel does not grow with the blur. The reach is worked out
 * from the same widths and holds only while both use them.
 */
#include "Views/Pictures/GaussianBlur.h"

#include "Views/Pictures/PictureMemory.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Sizes of three box blurs that together approach a Gaussian of `sigma`.
std::vector<int> boxSizes(double sigma) {
    const int passes = 3;
    // The width three equal boxes would need, since a box of width w has a variance of (w * w - 1)
    // / 12; a sigma of 2 gives about 4.12.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // An odd window has a centre pixel, so the blur does not shift the picture: 4 becomes 3, and
    // the upper width 5.
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // How many boxes take the lower width so that the variances add up to about sigma squared: 1.5
    // for a sigma of 2, rounded to 2, hence widths 3, 3 and 5.
    const double idealCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::round(idealCount));
    std::vector<int> sizes;
    for (int pass = 0; pass < passes; ++pass) {
        sizes.push_back(pass < lowerCount ? lower : upper);
    }
    return sizes;
}

// Division by the window's size as a multiply and a shift: exact for every sum a window of fewer than 4096 bytes
// can hold, and several times faster than dividing each byte.
class Divider {
public:
    // Half the window is added to round to the nearest, and the multiplier is 2^32 / window
    // rounded up: with a window of 3, a sum of 5 gives 2.
    explicit Divider(int window)
        : m_half(static_cast<std::uint64_t>(window / 2)),
          m_multiplier(((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(window) - 1) /
                       static_cast<std::uint64_t>(window)) {}
    uchar operator()(int sum) const {
        return static_cast<uchar>(((static_cast<std::uint64_t>(sum) + m_half) * m_multiplier) >> 32);
    }

private:
    std::uint64_t m_half;
    std::uint64_t m_multiplier;
};

// One row, all of a pixel's channels side by side.
template <int Channels> void boxBlurRow(const uchar* source, uchar* target, int count, int radius) {
    // A small sigma yields widths of 1; the target must still be filled, as the column step reads
    // it.
    if (radius <= 0) {
        std::copy_n(source, static_cast<std::size_t>(count) * Channels, target);
        return;
    }
    const Divider divide(2 * radius + 1);
    std::array<int, Channels> sums{};
    // The window around the first pixel: its left half lies outside the row and adds nothing,
    // while the divisor stays the full width.
    for (int index = 0; index <= radius && index < count; ++index) {
        for (int channel = 0; channel < Channels; ++channel) {
            sums[channel] += source[index * Channels + channel];
        }
    }
    for (int index = 0; index < count; ++index) {
        const int leaving = index - radius;
        const int entering = index + radius + 1;
        for (int channel = 0; channel < Channels; ++channel) {
            target[index * Channels + channel] = divide(sums[channel]);
            // Read after its place in the target was written, so source and target must not share
            // memory.
            if (leaving >= 0) {
                sums[channel] -= source[leaving * Channels + channel];
            }
            if (entering < count) {
                sums[channel] += source[entering * Channels + channel];
            }
        }
    }
}

// The same box blur down every column at once, a row at a time, so that memory is read in order.
void boxBlurColumns(const QImage& source, QImage& target, int radius) {
    const int height = source.height();
    // Counted in bytes, without line padding: the byte above or below belongs to the same channel.
    const auto count = static_cast<std::size_t>(source.width() * (source.depth() / 8));
    if (radius <= 0) {
        for (int y = 0; y < height; ++y) {
            std::copy_n(source.constScanLine(y), count, target.scanLine(y));
        }
        return;
    }
    const Divider divide(2 * radius + 1);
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
            out[x] = divide(sums[x]);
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
    QImage scratch = PictureMemory::image(image.size(), image.format());
    const int width = image.width();
    const int height = image.height();
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < height; ++y) {
            if (channels == 4) {
                boxBlurRow<4>(image.constScanLine(y), scratch.scanLine(y), width, radius);
            } else {
                boxBlurRow<1>(image.constScanLine(y), scratch.scanLine(y), width, radius);
            }
        }
        boxBlurColumns(scratch, image, radius);
    }
}

int GaussianBlur::reach(double sigma) {
    if (sigma <= 0) {
        return 0;
    }
    int total = 0;
    for (const int size : boxSizes(sigma)) {
        // Each box carries a pixel its radius further, so the radii add up: 1 + 1 + 2 = 4 for a
        // sigma of 2.
        total += (size - 1) / 2;
    }
    return total;
}
