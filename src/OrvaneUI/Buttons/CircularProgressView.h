#pragma once

// Progress as a ring. Without a progress value it is a spinner whose arc turns once every
// 0.8 s and shrinks and grows back over the same period; with a fraction it draws a grey track
// and an arc clockwise from the top, sweeping to a new fraction in 0.5 s, while an optional
// content widget over the centre counts the percentage up in 50 steps of 10 ms.

#include <QColor>
#include <QGradient>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

// The percentage handed to the content: from the percentage reached, 50 equal steps towards
// the new fraction, each truncated to a whole number.
class ProgressCountUp {
public:
    static constexpr int kSteps = 50;

    void start(int current, double targetFraction);
    // One step; false once the target is reached (the counter stops there).
    bool tick();
    int value() const noexcept { return value_; }
    bool isRunning() const noexcept { return running_; }

private:
    double counter_ = 0;
    double target_ = 0;
    double step_ = 0;
    int value_ = 0;
    bool running_ = false;
};

// The spinner's pose `elapsed` seconds after it was shown.
struct IndeterminateRingPose {
    double degree;      // rotation, 0 to 360
    double trimLength;  // how far the arc is shortened at each end, 0 to 0.38
    // The arc runs from fraction trimLength + 0.2 to 1 - trimLength of the circle, clockwise
    // from the rightmost point, before the rotation.
    static IndeterminateRingPose at(double elapsed, double period = 0.8);
};

class CircularProgressView : public QWidget {
    Q_OBJECT

public:
    enum class Style { ring, pie };

    // Shared by every holder of the object; writing a field redraws nothing until the owner
    // calls applyConfig() (the modifiers below do).
    struct Config {
        std::optional<double> progress;
        qreal size = 50;
        qreal lineWidth = 4;
        std::optional<QColor> strokeColor;  // the accent colour when unset
        std::optional<QGradient> storkeGradient;  // stored only: the ring is drawn in strokeColor
        Style style = Style::ring;
    };

    static constexpr std::chrono::milliseconds kAnimationDuration{800};
    static constexpr std::chrono::milliseconds kProgressAnimation{500};
    static constexpr std::chrono::milliseconds kCountUpInterval{10};

    explicit CircularProgressView(QWidget* parent = nullptr);

    using QWidget::size;
    CircularProgressView& size(qreal size);
    CircularProgressView& lineWidth(qreal width);
    // Also forgets a stored gradient.
    CircularProgressView& strokeColor(const QColor& color);
    CircularProgressView& strokeGradient(const QGradient& gradient);
    CircularProgressView& progress(std::optional<double> fraction);

    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    void setConfig(std::shared_ptr<Config> config);
    // Re-reads the config: new size, colours, and the progress reaction when the progress changed.
    void applyConfig();

    // `content` is laid over the centre and `update` is called with each new percentage (with 0
    // at once).
    void setContent(QWidget* content, std::function<void(int)> update);

    int progressValue() const noexcept { return countUp_.value(); }
    // The fraction the arc shows now (mid-sweep during the 0.5 s animation).
    double displayedProgress() const;
    bool isCounting() const { return static_cast<bool>(countUpTimer_); }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeContent();
    void progressChanged(std::optional<double> previous);
    void armCountUp();
    void countUpTick();
    QColor resolvedStrokeColor() const;
    double elapsedSinceSpinnerStart() const;

    std::shared_ptr<Config> config_;
    std::optional<double> appliedProgress_;
    AnimatedValue arc_;
    ProgressCountUp countUp_;
    nuvlo::runtime::TimerHandle countUpTimer_;
    nuvlo::runtime::Clock::TimePoint spinnerStart_{};
    QWidget* content_ = nullptr;
    std::function<void(int)> contentUpdate_;
    FrameTicker* ticker_;
};

}  // namespace orvane::ui
