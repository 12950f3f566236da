#pragma once

// Where the images of a gallery go: one image across the whole width at its own aspect ratio;
// any other number in a grid of square cells, 2 columns for two or four images and 3 for the
// rest. A gallery with no width to fill lays out empty.

#include <QRect>
#include <QSizeF>

#include <optional>
#include <vector>

namespace nuvlo::editor {

struct GalleryLayout {
    static constexpr int kSpacing = 8;
    static constexpr int kMinimumCell = 10;

    std::vector<QRect> cells;  // one per image, in order
    int height = 0;

    static int columnsFor(int imageCount);
    // `naturalSize` is the one image's size when it is known (a zero or missing side is not);
    // without it the image is given `placeholderHeight`.
    static GalleryLayout make(int imageCount, int width, std::optional<QSizeF> naturalSize, int placeholderHeight);
};

}  // namespace nuvlo::editor
