/*
 * Computes the cells and total height of a gallery from numbers alone, holding no state, so equal
 * input gives equal output.
 */
#include "NuvloEditor/GalleryLayout.h"

#include <cmath>

namespace nuvlo::editor {

int GalleryLayout::columnsFor(int imageCount) { return imageCount == 2 || imageCount == 4 ? 2 : 3; }

GalleryLayout GalleryLayout::make(int imageCount, int width, std::optional<QSizeF> naturalSize, int placeholderHeight) {
    GalleryLayout layout;
    if (imageCount <= 0 || width <= 0) return layout;
    if (imageCount == 1) {
        int height = placeholderHeight;
        // These checks keep the division below valid. A 400 x 300 image at width 200 becomes 150
        // high.
        if (naturalSize && naturalSize->width() > 0 && naturalSize->height() > 0 && std::isfinite(naturalSize->width()) &&
            std::isfinite(naturalSize->height())) {
            height = static_cast<int>(std::lround(naturalSize->height() / naturalSize->width() * width));
        }
        layout.cells.emplace_back(0, 0, width, std::max(0, height));
        layout.height = std::max(0, height);
        return layout;
    }
    const int columns = columnsFor(imageCount);
    // Three columns at width 300 give (300 - 16) / 3 = 94, using 298 px and leaving a left margin
    // of 1. The minimum cell can make the grid wider than a very narrow gallery; the margin then
    // stays 0.
    const int cell = std::max(kMinimumCell, (width - (columns - 1) * kSpacing) / columns);
    // Any width the whole cells leave over is shared out on both sides, as a centred grid does.
    const int used = columns * cell + (columns - 1) * kSpacing;
    const int left = std::max(0, (width - used) / 2);
    for (int index = 0; index < imageCount; ++index) {
        const int row = index / columns, column = index % columns;
        layout.cells.emplace_back(left + column * (cell + kSpacing), row * (cell + kSpacing), cell, cell);
    }
    // Rounds up, so a part-filled last row counts: five images in three columns take (5 + 2) / 3 =
    // 2 rows.
    const int rows = (imageCount + columns - 1) / columns;
    layout.height = rows * cell + (rows - 1) * kSpacing;
    return layout;
}

}  // namespace nuvlo::editor
