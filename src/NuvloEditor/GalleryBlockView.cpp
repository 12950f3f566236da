/*
 * Builds one image view per gallery element and places them in the cells that GalleryLayout
 * computes. Height and placement both go through layoutFor, so they agree for a given width. The
 * optional published flag is the only record of block focus: clicks set it, while painting and key
 * handling read it. When an image arrives, the view reports changed content, since the height may
 * depend on the picture's size.
 */
#include "NuvloEditor/GalleryBlockView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "NuvloEditor/ImageElementView.h"
#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

namespace {
const QColor kIndigo(0x58, 0x56, 0xD6);
QColor underPageColor() { return orvane::ui::withOpacity(orvane::ui::systemGray(), 0.35); }
}  // namespace

GalleryBlockView::GalleryBlockView(core::block::GalleryBlock block, runtime::Published<bool>* focused,
                                   std::function<void(KeyboardEvent)> onKeydown, qreal radius, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), focused_(focused), onKeydown_(std::move(onKeydown)), radius_(radius) {
    // A lone image gets a cell of its own proportions and is shown whole; several share square
    // cells, which they fill with the overflow cut off.
    const ContentMode mode = block_.elements.size() == 1 ? ContentMode::fit : ContentMode::fill;
    images_.reserve(block_.elements.size());
    for (const auto& element : block_.elements) {
        auto* view = new ImageElementView(element, mode, this);
        // A single image of unknown size takes the height of the picture once it arrives.
        connect(view, &ImageElementView::imageChanged, this, [this] { contentChanged(); });
        // The views are children of this widget, so the vector only refers to them. Its order
        // follows the elements, and placeChildren matches views to cells by index.
        images_.push_back(view);
    }
    more_ = new QToolButton(this);
    more_->setText(QStringLiteral("\u2026"));
    more_->setAutoRaise(true);
    // Without a focus policy, a click on the button leaves the keyboard focus where it is.
    more_->setFocusPolicy(Qt::NoFocus);
    more_->hide();
    setFocusPolicy(Qt::ClickFocus);
}

bool GalleryBlockView::isFocusedBlock() const { return focused_ && focused_->get(); }

GalleryLayout GalleryBlockView::layoutFor(int width) const {
    std::optional<QSizeF> natural;
    // Only a single image needs its natural size, as grid cells are square. A size stored with the
    // element comes first, because it gives the right height before anything has loaded.
    if (images_.size() == 1) {
        const auto& value = block_.elements.front().value;
        if (const auto* local = value.local()) {
            natural = QSizeF(local->naturalWidth, local->naturalHeight);
        } else if (const auto* stored = value.air(); stored && stored->naturalWidth && stored->naturalHeight) {
            natural = QSizeF(*stored->naturalWidth, *stored->naturalHeight);
        } else {
            // Empty until the preview has loaded, which makes the layout use the placeholder
            // height of 200.
            natural = images_.front()->loadedSize();
        }
    }
    return GalleryLayout::make(static_cast<int>(images_.size()), width, natural, kPlaceholderHeight);
}

int GalleryBlockView::heightFor(int width) const { return layoutFor(width).height; }

void GalleryBlockView::placeChildren(int width) {
    const GalleryLayout layout = layoutFor(width);
    for (std::size_t index = 0; index < images_.size(); ++index) {
        // A width of zero or less yields no cells, so the images are hidden and don't keep an old
        // geometry.
        if (index < layout.cells.size()) {
            images_[index]->setGeometry(layout.cells[index]);
            images_[index]->show();
        } else {
            images_[index]->hide();
        }
    }
    const QSize button = more_->sizeHint();
    more_->setGeometry(width - button.width() - 8, 8, button.width(), button.height());
    // The button overlaps the images and has to stay above them.
    more_->raise();
}

void GalleryBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixel inset centres the 1 px outline on the outermost pixels, so the widget's edge
    // doesn't cut it.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(box, orvane::ui::withOpacity(underPageColor(), 0.3));
    const bool focused = isFocusedBlock();
    if (focused) painter.fillPath(box, orvane::ui::withOpacity(kIndigo, 0.1));
    painter.setPen(QPen(focused ? kIndigo : underPageColor(), 1));
    painter.drawPath(box);
}

void GalleryBlockView::setHovered(bool hovered) {
    hovered_ = hovered;
    more_->setVisible(hovered);
}

void GalleryBlockView::enterEvent(QEnterEvent* event) {
    setHovered(true);
    BlockWidget::enterEvent(event);
}

void GalleryBlockView::leaveEvent(QEvent* event) {
    setHovered(false);
    BlockWidget::leaveEvent(event);
}

void GalleryBlockView::mouseReleaseEvent(QMouseEvent* event) {
    // Only the step from unfocused to focused does anything; without a flag the click just goes on
    // to the base class.
    if (event->button() == Qt::LeftButton && focused_ && !focused_->get()) {
        focused_->set(true);
        if (QWidget* window = QApplication::activeWindow()) {
            // The press may already have given this widget the focus through its click policy, so
            // only another holder is cleared.
            if (QWidget* holder = window->focusWidget(); holder && holder != this) holder->clearFocus();
        }
        setFocus(Qt::MouseFocusReason);
        update();
    }
    BlockWidget::mouseReleaseEvent(event);
}

void GalleryBlockView::keyPressEvent(QKeyEvent* event) {
    // Handled keys return before the base class sees them; other keys, and those with a modifier,
    // are passed on.
    if (onKeydown_ && isFocusedBlock() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Escape: onKeydown_(KeyboardEvent::enter); return;
        case Qt::Key_Up: onKeydown_(KeyboardEvent::arrowUp); return;
        case Qt::Key_Down: onKeydown_(KeyboardEvent::arrowDown); return;
        default: break;
        }
    }
    BlockWidget::keyPressEvent(event);
}

}  // namespace nuvlo::editor
