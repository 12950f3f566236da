#include "OrvaneUI/Fields/OutlinedTextFieldStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/LayoutMirroring.h"

namespace orvane::ui {

OutlinedTextField::OutlinedTextField(QLineEdit* field, bool loading, QWidget* prepend, QWidget* parent)
    : QWidget(parent), field_(field), prepend_(prepend) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    if (prepend_ != nullptr) row->addWidget(prepend_, 0, Qt::AlignVCenter);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    // The plain field: no frame and no background of its own; the outline is drawn here.
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    field_->installEventFilter(this);
    setFocusProxy(field_);
    // A field with no name of its own is named by what it asks for: its placeholder, or the
    // words of its leading widget.
    if (field_->accessibleName().isEmpty()) {
        const QString name = !field_->placeholderText().isEmpty() ? field_->placeholderText() : shownName(prepend_);
        field_->setAccessibleName(name);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLoading(loading);
}

void OutlinedTextField::setLoading(bool loading) {
    if (loading == isLoading()) return;
    if (loading) {
        spinner_ = new CircularProgressView(this);
        spinner_->size(kSpinnerSize).lineWidth(kSpinnerLineWidth);
        placeSpinner();
        spinner_->show();
    } else {
        delete spinner_;
        spinner_ = nullptr;
    }
}

void OutlinedTextField::placeSpinner() {
    if (spinner_ == nullptr) return;
    const QSize hint = spinner_->sizeHint();
    // Inside the 1-point inset outline, 12 points from its trailing edge.
    const int x = width() - 1 - kSpinnerTrailingInset - hint.width();
    spinner_->setGeometry(visualRect(this, QRect(x, (height() - hint.height()) / 2, hint.width(), hint.height())));
    spinner_->raise();
}

QColor OutlinedTextField::outlineColor() const { return focused_ ? accentColor() : separatorColor(); }

bool OutlinedTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focused_ = event->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void OutlinedTextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

void OutlinedTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeSpinner();
}

void OutlinedTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One point in from every edge; the line is moved half its width inwards so that it
    // covers whole pixels.
    const QRectF shapeRect = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(shapeRect, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, textBackgroundColor());
    const qreal half = kOutlineWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(shapeRect.adjusted(half, half, -half, -half), kCornerRadius, kCornerRadius);
    QPen pen(outlineColor(), kOutlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(outline, pen);
    if (focused_) drawFocusRing(painter, shape, textBackgroundColor());
}

OutlinedTextField* OutlinedTextFieldStyle::makeBody(QLineEdit* field, QWidget* parent) const {
    return new OutlinedTextField(field, loading, prepend ? prepend() : nullptr, parent);
}

}  // namespace orvane::ui
