/*
 * Paints a placeholder whose light band is driven by a looping animation. Each new animation value
 * asks for a repaint, and paintEvent() turns that value into the band's position. The animation
 * runs only while the box is shown, and showNote() ends it.
 */
#include "NuvloEditor/WebContent/ShimmerBox.h"

#include <QLinearGradient>
#include <QPainter>

#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

ShimmerBox::ShimmerBox(QString caption, QWidget* parent) : QWidget(parent), caption_(std::move(caption)) {
    shimmer_.setStartValue(0.0);
    shimmer_.setEndValue(1.0);
    shimmer_.setDuration(1500);
    shimmer_.setLoopCount(-1);
    connect(&shimmer_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Clicks go through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShimmerBox::showEvent(QShowEvent*) {
    if (sweeping_) shimmer_.start();
}

void ShimmerBox::showNote(QString note) {
    // Cleared so that a later showEvent() does not start the sweep again.
    sweeping_ = false;
    shimmer_.stop();
    caption_ = std::move(note);
    update();
}

void ShimmerBox::hideEvent(QHideEvent*) { shimmer_.stop(); }

void ShimmerBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), orvane::ui::withOpacity(orvane::ui::systemGray(), 0.25));
    if (sweeping_) {
        const qreal band = 0.3 * width();
        // Runs from just off the left edge to just past the right: at width 200 the band is 60
        // wide and x goes from -60 to 200.
        const qreal x = -band + shimmer_.currentValue().toReal() * (width() + band);
        QLinearGradient gradient(x, 0, x + band, 0);
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 110));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        // Beyond its end stops the gradient stays transparent, so filling the whole box lightens
        // only the band.
        painter.fillRect(rect(), gradient);
    }
    if (caption_.isEmpty()) return;
    QFont font = this->font();
    font.setPixelSize(32);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(orvane::ui::textColor());
    painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignRight | Qt::AlignBottom, caption_);
}

}  // namespace nuvlo::editor
