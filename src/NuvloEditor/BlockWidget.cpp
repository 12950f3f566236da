#include "NuvloEditor/BlockWidget.h"

#include <QEvent>
#include <QResizeEvent>

namespace nuvlo::editor {

BlockWidget::BlockWidget(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int BlockWidget::heightForWidth(int width) const {
    width = std::max(0, width);
    if (width != cachedWidth_) {
        cachedHeight_ = std::max(0, heightFor(width));
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

QSize BlockWidget::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

void BlockWidget::contentChanged() {
    cachedWidth_ = -1;
    placeChildren(width());
    updateGeometry();
    update();
}

void BlockWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren(std::max(0, width()));
}

bool BlockWidget::event(QEvent* event) {
    // A child called updateGeometry(): its height may be different now.
    if (event->type() == QEvent::LayoutRequest) {
        contentChanged();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace nuvlo::editor
