/*
 * Centres one content widget by hand instead of with a QLayout. The size policy and hints tell the
 * outer layout which axes may grow, and placeContent() sets the content's geometry after a resize
 * or a layout request.
 */
#include "OrvaneUI/Layout/Center.h"

#include <QEvent>

#include <algorithm>

namespace orvane::ui {

Center::Center(Qt::Orientations axes, QWidget* content, QWidget* parent)
    : QWidget(parent), axes_(axes == Qt::Orientations() ? (Qt::Horizontal | Qt::Vertical) : axes), content_(content) {
    content_->setParent(this);
    const QSizePolicy inner = content_->sizePolicy();
    setSizePolicy(axes_ & Qt::Horizontal ? QSizePolicy::Expanding : inner.horizontalPolicy(),
                  axes_ & Qt::Vertical ? QSizePolicy::Expanding : inner.verticalPolicy());
}

QSize Center::sizeHint() const { return content_->sizeHint().expandedTo(content_->minimumSize()); }

QSize Center::minimumSizeHint() const {
    const QSize inner = content_->minimumSizeHint();
    return {axes_ & Qt::Horizontal ? 0 : inner.width(), axes_ & Qt::Vertical ? 0 : inner.height()};
}

void Center::placeContent() {
    const QSize hint = content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
    // In a container 300 wide, a centred content with a hint of 100 starts at x = 100; along an
    // axis that is not centred it fills the container up to its own maximum.
    const int w = std::min(axes_ & Qt::Horizontal ? hint.width() : content_->maximumWidth(), width());
    const int h = std::min(axes_ & Qt::Vertical ? hint.height() : content_->maximumHeight(), height());
    content_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void Center::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

bool Center::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The content's hint may change while the container keeps its size, and then no resize
        // event comes to place it anew.
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

}  // namespace orvane::ui
