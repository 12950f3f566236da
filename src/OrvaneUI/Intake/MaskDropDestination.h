#pragma once

// A drop destination that shows it is one: while a drag of an accepted type hovers over it, its
// content blurs (radius 8) and the owner's drop mask lies centred over it; both come and go with
// an ease-in-out animation on the kit's clock. Drops and the size limit work as in
// SizeLimitedDropDestination.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Intake/SizeLimitedDropDestination.h"
#include "OrvaneUI/Style/Animation.h"

class QGraphicsBlurEffect;
class QGraphicsOpacityEffect;

namespace orvane::ui {

class MaskDropDestination : public QWidget {
    Q_OBJECT

public:
    using MaskBuilder = std::function<QWidget*()>;
    // Without a size limit the action needs no size check.
    using PlainAction = std::function<bool(const QMimeData& data, QPoint position)>;

    static constexpr qreal kBlurRadius = 8;
    static constexpr std::chrono::milliseconds kAnimationDuration{350};

    MaskDropDestination(QWidget* content, QStringList supportedMimeTypes, std::optional<std::int64_t> maxSize,
                        SizeLimitedDropDestination::Action action, const MaskBuilder& dropMask,
                        QWidget* parent = nullptr);
    MaskDropDestination(QWidget* content, QStringList supportedMimeTypes, PlainAction action,
                        const MaskBuilder& dropMask, QWidget* parent = nullptr);

    bool isTargeted() const;
    SizeLimitedDropDestination* destination() const noexcept { return destination_; }
    QWidget* content() const noexcept { return content_; }
    QWidget* mask() const noexcept { return mask_; }
    // Where the animation is now: 0 (no blur, no mask) to 1 (blurred, mask shown).
    qreal targetedAmount() const;
    qreal blurRadius() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void targetedChanged(bool targeted);
    void applyAmount();

    QWidget* content_;
    QWidget* mask_ = nullptr;
    SizeLimitedDropDestination* destination_;
    QGraphicsBlurEffect* blur_;
    QGraphicsOpacityEffect* maskOpacity_ = nullptr;
    AnimatedValue amount_{0};
    nuvlo::runtime::TimerHandle frames_;
};

}  // namespace orvane::ui
