#pragma once

// The images of one capture message in a grid (see ImageGridLayout): square cells 6 points
// apart, each image covering its cell, the whole grid as wide as it is offered and clipped to
// a rounded rectangle.

#include <QWidget>

#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"

namespace nuvlo::capture {

struct AISessionServices;

class ImageGridView : public QWidget {
    Q_OBJECT

public:
    using Media = core::AIAgentConversationSession::Message::Media;

    ImageGridView(const std::vector<Media>& medias, const AISessionServices* services, QWidget* parent = nullptr);

    int imageCount() const noexcept { return count_; }
    // The cells in row order; an empty cell is nullptr.
    const std::vector<std::vector<QWidget*>>& cells() const noexcept { return cells_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCells();

    int count_;
    std::vector<std::vector<QWidget*>> cells_;
    // Rounds the grid's outer corners over the cells.
    QWidget* cover_ = nullptr;
};

// The view of one media: an in-memory image, a remote image, or nothing for an empty URL.
QWidget* makeMediaView(const core::AIAgentConversationSession::Message::Media& media, bool fill,
                       const AISessionServices* services, QWidget* parent);

}  // namespace nuvlo::capture
