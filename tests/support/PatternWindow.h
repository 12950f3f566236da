// A window filling its monitor with a known pattern, or with plain grey once only a frozen
// picture of the screen may still show the pattern: the desktop sessions' capture tests compare
// what the program captured with it pixel for pixel.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRasterWindow>

#include <cstdlib>
#include <functional>
#include <utility>

namespace nuvlo::testing {

class PatternWindow final : public QRasterWindow {
public:
    // The picture for a window of this many device pixels.
    using Picture = std::function<QImage(QSize pixels)>;
    using Pixel = QRgb (*)(int x, int y);
    explicit PatternWindow(Picture picture) : picture_(std::move(picture)) {}
    explicit PatternWindow(Pixel pixel)
        : picture_([pixel](QSize pixels) {
              QImage image(pixels, QImage::Format_RGB32);
              for (int y = 0; y < image.height(); ++y) {
                  auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                  for (int x = 0; x < image.width(); ++x) line[x] = pixel(x, y);
              }
              return image;
          }) {}

    void setPlain() {
        plain_ = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (plain_) {
            painter.fillRect(QRect(QPoint(), size()), QColor(90, 90, 90));
        } else {
            painter.drawImage(QRect(QPoint(), size()), picture_(size() * devicePixelRatio()));
        }
    }

private:
    Picture picture_;
    bool plain_ = false;
};

// Whether each channel of `actual` is within `tolerance` of `expected`'s.
inline bool near(QRgb actual, QRgb expected, int tolerance) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

}  // namespace nuvlo::testing
