#include "Nuvlo_Capture/AISession/Shimmer.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace nuvlo::capture {

namespace {

struct ShimmerClock {
    QElapsedTimer elapsed;
    QTimer timer;
    std::vector<QPointer<QWidget>> widgets;

    ShimmerClock() {
        elapsed.start();
        timer.setInterval(Shimmer::kFrameMs);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }

    void tick() {
        std::erase_if(widgets, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
        if (widgets.empty()) {
            timer.stop();
            return;
        }
        // Rows scrolled out of the list stay visible widgets; only what is on screen is redrawn.
        for (const auto& widget : widgets) {
            if (widget->isVisible() && !widget->visibleRegion().isEmpty()) widget->update();
        }
    }

    static ShimmerClock& shared() {
        static auto* clock = new ShimmerClock;  // lives as long as the process; no teardown order issue
        return *clock;
    }
};

}  // namespace

QBrush Shimmer::brush(const QRectF& bounds, const QColor& foreground) {
    // The base and the band over it in one gradient: outside the band the base colour, at the
    // band's middle the band's colour laid over the base.
    QColor base = foreground;
    base.setAlphaF(kBaseAlpha);
    QColor light = foreground;
    light.setAlphaF(kBaseAlpha + kBandAlpha * (1 - kBaseAlpha));
    const double phase =
        double(ShimmerClock::shared().elapsed.elapsed() % kPeriodMs) / kPeriodMs * (1 + kBandSize) - kBandSize;
    const double left = bounds.left() + phase * bounds.width();
    const double band = std::max(kBandSize * bounds.width(), 1.0);
    QLinearGradient gradient(left, 0, left + band, 0);
    gradient.setColorAt(0, base);
    gradient.setColorAt(0.5, light);
    gradient.setColorAt(1, base);
    return QBrush(gradient);
}

void Shimmer::paint(QPainter& painter, const QPainterPath& shape, const QColor& foreground) {
    const QRectF bounds = shape.boundingRect();
    if (bounds.width() <= 0) return;
    painter.fillPath(shape, brush(bounds, foreground));
}

void Shimmer::paint(QPainter& painter, const QRectF& bounds, const QColor& foreground) {
    if (bounds.width() <= 0) return;
    painter.fillRect(bounds, brush(bounds, foreground));
}

void Shimmer::start(QWidget* widget) {
    auto& clock = ShimmerClock::shared();
    for (const auto& known : clock.widgets) {
        if (known == widget) return;
    }
    clock.widgets.emplace_back(widget);
    if (!clock.timer.isActive()) clock.timer.start();
}

void Shimmer::stop(QWidget* widget) {
    std::erase_if(ShimmerClock::shared().widgets,
                  [widget](const QPointer<QWidget>& known) { return known.isNull() || known == widget; });
}

}  // namespace nuvlo::capture
