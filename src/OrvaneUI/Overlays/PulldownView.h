#pragma once

// Pull to reveal: dragging the content down moves it at a reduced rate, bringing into sight an
// indicator that sits above its top edge; one haptic tap confirms that the pull is far enough,
// and releasing past that point replaces the content with the pull-down view. A shorter pull
// springs back. The owner's flag says which of the two shows; the owner sets it false to bring
// the content back, which slides in from the bottom at rest. The drag works alongside the
// content's own handling of the mouse (the content still gets every event).

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Overlays/Popover.h"
#include "OrvaneUI/Overlays/PulldownGesture.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

class PulldownView final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSpringBackDuration{250};
    static constexpr std::chrono::milliseconds kReturnDuration{350};

    // `showPulldown` belongs to the owner and outlives the view; the view sets it true after a
    // successful pull.
    PulldownView(nuvlo::runtime::Published<bool>& showPulldown, QWidget* content, ViewBuilder pulldownView,
                 ViewBuilder pulldownIndicator, QWidget* parent = nullptr);

    // Plays the confirming tap; the shared haptics center's transient tap unless set.
    void setHapticTap(std::function<void()> tap) { hapticTap_ = std::move(tap); }

    QWidget* content() const noexcept { return content_; }
    QWidget* indicator() const noexcept { return indicator_; }
    // Null until the first successful pull.
    QWidget* pulldownView() const noexcept { return pulldown_; }
    // The content's displacement as drawn now.
    double shownTranslateY() const;
    const PulldownGesture& gesture() const noexcept { return gesture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(bool showPulldown);
    void placeChildren();
    void startTicking();

    nuvlo::runtime::Published<bool>& showPulldown_;
    QWidget* content_;
    QWidget* indicator_;
    ViewBuilder makePulldown_;
    QWidget* pulldown_ = nullptr;
    std::function<void()> hapticTap_;
    PulldownGesture gesture_;
    AnimatedValue shownY_{0};
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    bool pulldownShown_ = false;
    nuvlo::runtime::TimerHandle ticker_;
    nuvlo::runtime::Subscription subscription_;
};

// `view` with the pull-down gesture.
PulldownView* pulldown(QWidget* view, nuvlo::runtime::Published<bool>& showPulldown, ViewBuilder pulldownView,
                       ViewBuilder pulldownIndicator);

}  // namespace orvane::ui
