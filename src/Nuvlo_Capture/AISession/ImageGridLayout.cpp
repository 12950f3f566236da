#include "Nuvlo_Capture/AISession/ImageGridLayout.h"

namespace nuvlo::capture {

std::vector<std::vector<int>> ImageGridLayout::rows(int imageCount) {
    if (imageCount <= 0) return {};
    if (imageCount >= 10 || imageCount == 1) return {{0}};
    if (imageCount <= 3) {
        std::vector<int> row;
        for (int i = 0; i < imageCount; ++i) row.push_back(i);
        return {row};
    }
    if (imageCount == 4) return {{0, 1}, {2, 3}};
    std::vector<std::vector<int>> result;
    for (int start = 0; start < imageCount; start += 3) {
        std::vector<int> row;
        for (int i = start; i < start + 3; ++i) row.push_back(i < imageCount ? i : kEmptyCell);
        result.push_back(row);
    }
    return result;
}

double ImageGridLayout::height(int imageCount, double width) {
    switch (imageCount) {
        case 2:
            return width * 0.5;
        case 3:
            return width / 3;
        case 5:
        case 6:
            return width / 3 * 2;
        default:
            return width;
    }
}

}  // namespace nuvlo::capture
