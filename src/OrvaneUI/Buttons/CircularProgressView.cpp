#include "OrvaneUI/Buttons/CircularProgressView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

namespace {

// Fractions outside 0...1 are drawn at the nearest end; non-finite ones are not progress.
std::optional<double> sanitized(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) return std::nullopt;
    return std::clamp(*fraction, 0.0, 1.0);
}

// Qt measures arc angles counter-clockwise from three o'clock; the ring's fractions run
// clockwise, so both are negated.
void strokeArc(QPainter& painter, const QRectF& circle, double fromFraction, double toFraction, double rotation) {
    if (toFraction <= fromFraction) return;
    QPainterPath path;
    const double startDegrees = -(fromFraction * 360 + rotation);
    const double sweepDegrees = -(toFraction - fromFraction) * 360;
    path.arcMoveTo(circle, startDegrees);
    path.arcTo(circle, startDegrees, sweepDegrees);
    painter.drawPath(path);
}

}  // namespace

void ProgressCountUp::start(int current, double targetFraction) {
    counter_ = current;
    target_ = 100 * targetFraction;
    step_ = (target_ - counter_) / kSteps;
    running_ = true;
}

bool ProgressCountUp::tick() {
    if (!running_) return false;
    counter_ += step_;
    // A falling progress counts down the same way a rising one counts up.
    const bool reached = step_ >= 0 ? counter_ >= target_ : counter_ <= target_;
    // Rounding in the steps must not leave the count one short of (or past) the target.
    if (reached) {
        counter_ = target_;
        running_ = false;
    }
    value_ = static_cast<int>(std::trunc(counter_));
    return running_;
}

IndeterminateRingPose IndeterminateRingPose::at(double elapsed, double period) {
    return {360 * repeatingProgress(TimingCurve::linear, elapsed, period, false),
            0.38 * repeatingProgress(TimingCurve::easeInOut, elapsed, period, true)};
}

CircularProgressView::CircularProgressView(QWidget* parent)
    : QWidget(parent), config_(std::make_shared<Config>()), ticker_(new FrameTicker(this, [this] {
          return isAnimating();
      })) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CircularProgressView& CircularProgressView::size(qreal size) {
    config_->size = size;
    applyConfig();
    return *this;
}

CircularProgressView& CircularProgressView::lineWidth(qreal width) {
    config_->lineWidth = width;
    applyConfig();
    return *this;
}

CircularProgressView& CircularProgressView::strokeColor(const QColor& color) {
    config_->strokeColor = color;
    config_->storkeGradient.reset();
    applyConfig();
    return *this;
}

CircularProgressView& CircularProgressView::strokeGradient(const QGradient& gradient) {
    config_->storkeGradient = gradient;
    applyConfig();
    return *this;
}

CircularProgressView& CircularProgressView::progress(std::optional<double> fraction) {
    config_->progress = fraction;
    applyConfig();
    return *this;
}

void CircularProgressView::setConfig(std::shared_ptr<Config> config) {
    config_ = config ? std::move(config) : std::make_shared<Config>();
    applyConfig();
}

void CircularProgressView::applyConfig() {
    const std::optional<double> previous = appliedProgress_;
    appliedProgress_ = sanitized(config_->progress);
    updateGeometry();
    if (appliedProgress_ != previous) progressChanged(previous);
    update();
}

void CircularProgressView::progressChanged(std::optional<double> previous) {
    auto& clock = animationClock(this);
    if (!appliedProgress_) {
        // Back to the spinner; the percentage stays where it was.
        countUpTimer_.cancel();
        spinnerStart_ = clock.now();
        ticker_->start();
        return;
    }
    if (previous) {
        arc_.animateTo(*appliedProgress_, clock.now(), kProgressAnimation, TimingCurve::linear);
    } else {
        arc_.jumpTo(*appliedProgress_);
    }
    countUp_.start(countUp_.value(), *appliedProgress_);
    countUpTimer_.cancel();
    armCountUp();
    ticker_->start();
}

void CircularProgressView::armCountUp() {
    if (!countUp_.isRunning() || countUpTimer_ || !isVisible()) return;
    countUpTimer_ = animationClock(this).scheduleRepeating(kCountUpInterval, [this] { countUpTick(); });
}

void CircularProgressView::countUpTick() {
    const int before = countUp_.value();
    const bool more = countUp_.tick();
    if (countUp_.value() != before && contentUpdate_) {
        contentUpdate_(countUp_.value());
        placeContent();
    }
    if (!more) countUpTimer_.cancel();
}

void CircularProgressView::setContent(QWidget* content, std::function<void(int)> update) {
    delete content_;
    content_ = content;
    contentUpdate_ = std::move(update);
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (contentUpdate_) contentUpdate_(countUp_.value());
        placeContent();
        content_->show();
    }
}

double CircularProgressView::displayedProgress() const {
    return appliedProgress_ ? arc_.valueAt(animationClock(this).now()) : 0.0;
}

bool CircularProgressView::isAnimating() const {
    return !appliedProgress_ || arc_.isMovingAt(animationClock(this).now());
}

double CircularProgressView::elapsedSinceSpinnerStart() const {
    return std::chrono::duration<double>(animationClock(this).now() - spinnerStart_).count();
}

QColor CircularProgressView::resolvedStrokeColor() const { return config_->strokeColor.value_or(accentColor()); }

QSize CircularProgressView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(config_->size));
    return {side, side};
}

void CircularProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = config_->size;
    const qreal inset = config_->lineWidth / 2;
    const QRectF frame((width() - side) / 2, (height() - side) / 2, side, side);
    const QRectF circle = frame.adjusted(inset, inset, -inset, -inset);

    QPen pen(resolvedStrokeColor(), config_->lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!appliedProgress_) {
        const auto pose = IndeterminateRingPose::at(elapsedSinceSpinnerStart(),
                                                    std::chrono::duration<double>(kAnimationDuration).count());
        painter.setPen(pen);
        strokeArc(painter, circle, pose.trimLength + 0.2, 1 - pose.trimLength, pose.degree);
        return;
    }
    QPen track(withOpacity(systemGray(), 0.5), config_->lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    painter.setPen(track);
    painter.drawEllipse(circle);
    painter.setPen(pen);
    // -90 degrees: the arc starts at the top and runs clockwise.
    strokeArc(painter, circle, 0, displayedProgress(), -90);
}

void CircularProgressView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The spinner starts over each time it is shown.
    spinnerStart_ = animationClock(this).now();
    armCountUp();
}

// No timer runs for a hidden ring: the count-up pauses and resumes when it is shown again.
void CircularProgressView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    countUpTimer_.cancel();
}

void CircularProgressView::placeContent() {
    if (content_ == nullptr) return;
    content_->adjustSize();
    content_->move((width() - content_->width()) / 2, (height() - content_->height()) / 2);
}

void CircularProgressView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

bool CircularProgressView::event(QEvent* event) {
    // The content asks for a new size when its text changes.
    if (event->type() == QEvent::LayoutRequest) placeContent();
    return QWidget::event(event);
}

}  // namespace orvane::ui
