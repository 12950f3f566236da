#include "OrvaneUI/Intake/MaskDropDestination.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace orvane::ui {

MaskDropDestination::MaskDropDestination(QWidget* content, QStringList supportedMimeTypes,
                                         std::optional<std::int64_t> maxSize, SizeLimitedDropDestination::Action action,
                                         const MaskBuilder& dropMask, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    blur_ = new QGraphicsBlurEffect(content_);
    blur_->setBlurRadius(0);
    blur_->setEnabled(false);
    content_->setGraphicsEffect(blur_);
    if (dropMask) mask_ = dropMask();
    if (mask_) {
        mask_->setParent(this);
        mask_->setAttribute(Qt::WA_TransparentForMouseEvents);
        maskOpacity_ = new QGraphicsOpacityEffect(mask_);
        mask_->setGraphicsEffect(maskOpacity_);
        mask_->hide();
    }
    destination_ = new SizeLimitedDropDestination(this, std::move(supportedMimeTypes), maxSize, std::move(action));
    connect(destination_, &SizeLimitedDropDestination::targetedChanged, this, &MaskDropDestination::targetedChanged);
}

MaskDropDestination::MaskDropDestination(QWidget* content, QStringList supportedMimeTypes, PlainAction action,
                                         const MaskBuilder& dropMask, QWidget* parent)
    : MaskDropDestination(
          content, std::move(supportedMimeTypes), std::nullopt,
          [action = std::move(action)](const QMimeData& data, QPoint position, const DropSizeCheck&) {
              return action && action(data, position);
          },
          dropMask, parent) {}

bool MaskDropDestination::isTargeted() const { return destination_->isTargeted(); }

qreal MaskDropDestination::targetedAmount() const { return amount_.valueAt(animationClock(this).now()); }

qreal MaskDropDestination::blurRadius() const { return blur_->isEnabled() ? blur_->blurRadius() : 0; }

void MaskDropDestination::targetedChanged(bool targeted) {
    auto& clock = animationClock(this);
    amount_.animateTo(targeted ? 1 : 0, clock.now(), kAnimationDuration, TimingCurve::easeInOut);
    applyAmount();
    frames_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { applyAmount(); });
}

void MaskDropDestination::applyAmount() {
    const auto now = animationClock(this).now();
    const qreal amount = amount_.valueAt(now);
    blur_->setEnabled(amount > 0);
    blur_->setBlurRadius(kBlurRadius * amount);
    if (mask_) {
        maskOpacity_->setOpacity(amount);
        mask_->setVisible(amount > 0);
        if (mask_->isVisible()) {
            mask_->adjustSize();
            resizeEvent(nullptr);
            mask_->raise();
        }
    }
    if (!amount_.isMovingAt(now)) frames_.cancel();
}

void MaskDropDestination::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    if (!mask_) return;
    const QSize size = mask_->sizeHint().boundedTo(this->size());
    mask_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

}  // namespace orvane::ui
