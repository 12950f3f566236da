#pragma once

// How the images of one capture message share a grid: which image sits in which cell of which
// row, and how high the grid is for the width it is offered.

#include <vector>

namespace nuvlo::capture {

struct ImageGridLayout {
    static constexpr int kEmptyCell = -1;
    static constexpr int kSpacing = 6;
    static constexpr int kCornerRadius = 8;

    // Rows of image indices (0-based), each padded with kEmptyCell to the row's cell count.
    // Ten or more images show only the first.
    static std::vector<std::vector<int>> rows(int imageCount);
    static double height(int imageCount, double width);
};

}  // namespace nuvlo::capture
