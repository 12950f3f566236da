/*
 * Attaches behaviour to widgets that others create, and turns encoded bytes into images. The edge
 * fade and the text commit both hang an event filter on a widget they are a child of, so they
 * follow it and go with it. Their filters return false, so the widget still gets its events. The
 * Base64 decoder hands its bytes to the plain decoder, and both report failure as an empty
 * optional.
 */
#include "OrvaneUI/Layout/ViewHelpers.h"

#include <QBuffer>
#include <QImageReader>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

#include "OrvaneUI/Buttons/ButtonBodyView.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"

namespace orvane::ui {

namespace {

class EdgeFadeOverlay final : public QWidget {
public:
    // As a child of the target, the overlay uses the target's own coordinates, so rect() places it
    // exactly over it. Siblings added later would lie on top until the next resize raises it
    // again.
    EdgeFadeOverlay(QWidget* target, const QColor& color) : QWidget(target), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(target->rect());
        target->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The faint end keeps the hue of the full colour, so the gradient changes in opacity and
        // not in tint.
        const QColor faint = withOpacity(color_, 0.01);
        const QRectF top(0, 0, width(), kEdgeFadeHeight);
        QLinearGradient towardsTop(top.bottomLeft(), top.topLeft());
        towardsTop.setColorAt(0, faint);
        towardsTop.setColorAt(1, color_);
        painter.fillRect(top, towardsTop);
        // With a height of 100 the bottom band covers 80 to 100, and its gradient runs downwards,
        // the mirror of the top one.
        const QRectF bottom(0, height() - kEdgeFadeHeight, width(), kEdgeFadeHeight);
        QLinearGradient towardsBottom(bottom.topLeft(), bottom.bottomLeft());
        towardsBottom.setColorAt(0, faint);
        towardsBottom.setColorAt(1, color_);
        painter.fillRect(bottom, towardsBottom);
    }

private:
    QColor color_;
};

}  // namespace

QWidget* edgeFadeOverlay(QWidget* widget, const QColor& color) { return new EdgeFadeOverlay(widget, color); }

QWidget* outlinedButtonAppearance(QWidget* view, ButtonSize size, bool block, bool square, const QColor& color,
                                  bool loading) {
    const ButtonColor colors{color, withOpacity(color, 0.1), withOpacity(color, 0.5)};
    // The loading wrapper takes the view first and the outlined style wraps the result, so label
    // and spinner sit inside the same border.
    return new OutlinedButtonStyleView(false, colors, size, block, square,
                                       new LoadableButtonStyleView(loading, color, view));
}

void plainStyleWithoutIndicator(QToolButton* button) {
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TextFieldCommit::TextFieldCommit(QLineEdit* field, std::function<void()> action)
    : QObject(field), field_(field), action_(std::move(action)) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, [this] { action_(); });
}

// Going away counts as leaving the screen.
TextFieldCommit::~TextFieldCommit() {
    if (field_ && field_->isVisible()) action_();
}

void TextFieldCommit::setWatched(bool watched) {
    // The flag starts as false, so a first call with false does nothing; true then false commits
    // once.
    if (watched == watched_) return;
    watched_ = watched;
    if (!watched_) action_();
}

bool TextFieldCommit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::Hide) action_();
    return false;
}

std::optional<QImage> imageFromData(const QByteArray& data) {
    // QBuffer needs a non-const array. The copy shares its data with the argument, so no bytes are
    // duplicated.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> imageFromBase64(const QByteArray& text) {
    // Empty text decodes without an error to no bytes, and then fails in imageFromData instead.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return imageFromData(*decoded);
}

QImage imageWithPointSize(const QImage& image, const QSizeF& pointSize) {
    QImage result = image;
    // Only the width sets the ratio: 200 pixels shown at 100 points give 2, and the height is
    // scaled by that same ratio.
    if (pointSize.width() > 0 && !image.isNull()) result.setDevicePixelRatio(image.width() / pointSize.width());
    return result;
}

}  // namespace orvane::ui
