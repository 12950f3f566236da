#include "Nuvlo_Capture/AISession/ImageGridView.h"

#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>

#include "Nuvlo_Capture/AISession/CornerCover.h"
#include "Nuvlo_Capture/AISession/ImageElementView.h"
#include "Nuvlo_Capture/AISession/ImageGridLayout.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Layout/LayoutValues.h"

namespace nuvlo::capture {

QWidget* makeMediaView(const core::AIAgentConversationSession::Message::Media& media, bool fill,
                       const AISessionServices* services, QWidget* parent) {
    using Element = core::CardElement;
    if (const auto* image = std::get_if<core::SharedRGBAImage>(&media.value)) {
        return new ImageElementView(Element::ImageElement{Element::LocalImageElement{*image}}, fill, services, parent);
    }
    const auto& url = std::get<std::string>(media.value);
    if (url.empty()) return nullptr;
    return new ImageElementView(Element::ImageElement{Element::AirImageElement::withURLString(url)}, fill, services,
                                parent);
}

ImageGridView::ImageGridView(const std::vector<Media>& medias, const AISessionServices* services, QWidget* parent)
    : QWidget(parent), count_(int(medias.size())) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const auto& row : ImageGridLayout::rows(count_)) {
        std::vector<QWidget*> cells;
        for (const int index : row) {
            cells.push_back(index == ImageGridLayout::kEmptyCell ? nullptr
                                                                 : makeMediaView(medias[std::size_t(index)], true,
                                                                                 services, this));
        }
        cells_.push_back(std::move(cells));
    }
}

int ImageGridView::heightForWidth(int width) const {
    return int(std::lround(ImageGridLayout::height(count_, width)));
}

QSize ImageGridView::sizeHint() const { return QSize(300, heightForWidth(300)); }

void ImageGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCells();
    if (!cover_) cover_ = new CornerCover(this, ImageGridLayout::kCornerRadius);
}

void ImageGridView::placeCells() {
    const int rows = int(cells_.size());
    if (rows == 0) return;
    const double spacing = ImageGridLayout::kSpacing;
    const double rowHeight = (height() - spacing * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r) {
        const auto& row = cells_[std::size_t(r)];
        const int columns = int(row.size());
        const double cellWidth = (width() - spacing * (columns - 1)) / columns;
        for (int c = 0; c < columns; ++c) {
            QWidget* cell = row[std::size_t(c)];
            if (!cell) continue;
            // Each cell offers its own width to the image inside it; the square image is
            // centred on the cell and cut to it.
            orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(cell, cellWidth);
            const QRectF box(c * (cellWidth + spacing), r * (rowHeight + spacing), cellWidth, rowHeight);
            const double side = cellWidth;
            cell->setGeometry(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side)
                                  .toAlignedRect()
                                  .intersected(box.toAlignedRect()));
        }
    }
}

}  // namespace nuvlo::capture
