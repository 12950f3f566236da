#pragma once

// Hands the pointer's presence to its content, so any content can change its look on hover
// without keeping that state itself. `apply(isHover, amount)` runs at once with (false, 0),
// then on every entry and exit. With an animation, `amount` then moves from where it is to 1
// (entered) or 0 (left) over the animation, on the widget's animation clock, and `apply` runs
// again on each frame of that move; without one it jumps.

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

struct HoverAnimation {
    std::chrono::milliseconds duration{250};
    TimingCurve curve = TimingCurve::easeInOut;
};

class Hover : public QWidget {
    Q_OBJECT

public:
    using Apply = std::function<void(bool isHover, qreal amount)>;

    Hover(std::optional<HoverAnimation> animation, QWidget* content, Apply apply, QWidget* parent = nullptr);

    bool isHover() const noexcept { return isHover_; }
    qreal amount() const;
    QWidget* content() const noexcept { return content_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHover(bool isHover);
    void frame();

    std::optional<HoverAnimation> animation_;
    QWidget* content_;
    Apply apply_;
    bool isHover_ = false;
    AnimatedValue amount_{0};
    nuvlo::runtime::TimerHandle ticker_;
};

}  // namespace orvane::ui
