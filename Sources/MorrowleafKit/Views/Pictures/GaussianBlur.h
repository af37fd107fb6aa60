#pragma once

class QImage;

// A blur that approaches a Gaussian of standard deviation `sigma` pixels with three box blurs, each channel on its
// own; what lies beyond the image counts as transparent, so edges fade out. For images of one byte a pixel
// (Format_Alpha8, Format_Grayscale8) or four (Format_ARGB32_Premultiplied and the like).
namespace GaussianBlur {

void apply(QImage& image, double sigma);
// How many pixels away, at most, a pixel still changes another's value under `apply`: a part of an image blurred
// with this many pixels around it comes out as it would in the whole.
int reach(double sigma);

} // namespace GaussianBlur
