#include "OrvaneUI/Overlays/ToastPresenter.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <chrono>

#include "OrvaneUI/Overlays/ErrorsView.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {

// The tick of a completed toast.
class CheckSymbol final : public QWidget {
public:
    explicit CheckSymbol(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accentColor(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{QPointF(3.5, 9.5), QPointF(7.5, 13.5), QPointF(14.5, 4.5)});
    }
};

}  // namespace

ToastPresenter::ToastPresenter(QWidget* host, BoolBinding isPresenting, ToastOptions options)
    : QWidget(host), host_(host), isPresenting_(std::move(isPresenting)), options_(std::move(options)) {
    setAccessibleName(QStringLiteral("Toast"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 16, 10);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = makePlainLabel(QString());
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = makePlainLabel(QString());
    applySubtitleColor();
    for (QLabel* label : {title_, subtitle_}) {
        label->setWordWrap(true);
        label->setMaximumWidth(360);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    hide();
    host->installEventFilter(this);
    refresh();
}

void ToastPresenter::refresh() {
    const bool presenting = isPresenting_.get && isPresenting_.get();
    if (presenting) {
        showToast();
    } else if (shown_) {
        // Taken away by the owner.
        shown_ = false;
        timer_.cancel();
        fadeTo(false);
        if (options_.onComplete) options_.onComplete();
    }
}

void ToastPresenter::fadeTo(bool visible) {
    nuvlo::runtime::Clock& clock = animationClock(this);
    opacity_.animateTo(visible ? 1 : 0, clock.now(), kFadeDuration, TimingCurve::easeInOut);
    if (fade_ == nullptr) {
        fade_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade_);
    }
    if (visible) show();
    stepFade();
    if (!ticker_ && opacity_.isMovingAt(clock.now())) ticker_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { stepFade(); });
}

void ToastPresenter::stepFade() {
    const auto now = animationClock(this).now();
    if (fade_ != nullptr) fade_->setOpacity(opacity_.valueAt(now));
    if (opacity_.isMovingAt(now)) return;
    ticker_.cancel();
    // At rest the toast draws without the effect.
    setGraphicsEffect(nullptr);
    fade_ = nullptr;
    setVisible(shown_);
}

void ToastPresenter::showToast() {
    toast_ = options_.toast ? options_.toast() : Toast{};
    delete symbol_;
    symbol_ = nullptr;
    if (toast_.kind == Toast::Kind::error) symbol_ = new ErrorSymbol(true, 18);
    if (toast_.kind == Toast::Kind::complete) symbol_ = new CheckSymbol;
    if (symbol_ != nullptr) static_cast<QHBoxLayout*>(layout())->insertWidget(0, symbol_, 0, Qt::AlignTop);
    title_->setText(toast_.title);
    subtitle_->setText(toast_.subtitle);
    subtitle_->setVisible(!toast_.subtitle.isEmpty());
    setAccessibleDescription(toast_.title + (toast_.subtitle.isEmpty() ? QString() : u'\n' + toast_.subtitle));
    const bool wasShown = shown_;
    shown_ = true;
    placeOverHost();
    raise();
    // A toast replaced in place stays as it is; a new one fades in.
    if (!wasShown) fadeTo(true);
    timer_.cancel();
    if (options_.duration > 0) {
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(options_.duration));
        timer_ = animationClock(this).schedule(delay, [this] { dismiss(); });
    }
}

void ToastPresenter::dismiss() {
    if (!shown_) return;
    shown_ = false;
    timer_.cancel();
    fadeTo(false);
    // The binding first, then the report: the owner's state is already cleared when it hears.
    if (isPresenting_.set) isPresenting_.set(false);
    if (options_.onComplete) options_.onComplete();
}

void ToastPresenter::placeOverHost() {
    if (host_ == nullptr) return;
    layout()->activate();
    const QSize size = sizeHint().boundedTo(QSize(host_->width() - 2 * kTopMargin, host_->height()));
    setGeometry(QRect(QPoint((host_->width() - size.width()) / 2, kTopMargin + qRound(options_.offsetY)), size));
}

void ToastPresenter::applySubtitleColor() { setForegroundColor(subtitle_, secondaryLabelColor()); }

void ToastPresenter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The secondary colour is the palette's: a light or dark palette brings its own.
    if (event->type() == QEvent::PaletteChange) applySubtitleColor();
}

bool ToastPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize && shown_) placeOverHost();
    return QWidget::eventFilter(watched, event);
}

void ToastPresenter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(QPen(separatorColor(), 1));
    painter.setBrush(controlBackgroundColor());
    painter.drawPath(shape);
}

void ToastPresenter::mouseReleaseEvent(QMouseEvent* event) {
    if (!shown_) return;
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (options_.onTap) options_.onTap();
    if (options_.tapToDismiss) dismiss();
}

}  // namespace orvane::ui
