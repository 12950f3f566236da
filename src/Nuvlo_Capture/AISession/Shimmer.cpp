#include "Nuvlo_Capture/AISession/Shimmer.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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
        for (const auto& widget : widgets) {
            if (widget->isVisible()) widget->update();
        }
    }

    static ShimmerClock& shared() {
        static auto* clock = new ShimmerClock;  // lives as long as the process; no teardown order issue
        return *clock;
    }
};

}  // namespace

void Shimmer::paint(QPainter& painter, const QPainterPath& shape, const QColor& foreground) {
    QColor base = foreground;
    base.setAlphaF(0.12);
    painter.fillPath(shape, base);
    const QRectF bounds = shape.boundingRect();
    if (bounds.width() <= 0) return;
    const double phase =
        double(ShimmerClock::shared().elapsed.elapsed() % kPeriodMs) / kPeriodMs * (1 + kBandSize) - kBandSize;
    const double left = bounds.left() + phase * bounds.width();
    const double band = kBandSize * bounds.width();
    QLinearGradient gradient(left, 0, left + band, 0);
    QColor clear = foreground;
    clear.setAlphaF(0);
    QColor light = foreground;
    light.setAlphaF(0.10);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, light);
    gradient.setColorAt(1, clear);
    painter.fillPath(shape, gradient);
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
