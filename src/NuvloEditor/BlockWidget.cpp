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
    // Layouts and scroll areas ask for the height at the width they give (heightForWidth); the
    // hint only reports the width the view has, so that asking for it never lays a long post
    // out at a width it will not be shown at.
    const int width = this->width() > 0 ? this->width() : std::max(0, cachedWidth_);
    if (width == 0) return {0, 0};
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
