#pragma once
// The picture that printing benchmarks put into question texts: 400 x 250
// pixels of colour gradients at 96 pixels per inch.

#include <QImage>

namespace Bench {

inline QImage Picture()
{
    QImage image(400, 250, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 250, (x ^ y) & 255));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

} // namespace Bench
