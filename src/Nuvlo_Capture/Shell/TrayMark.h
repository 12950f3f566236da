#pragma once

// The status icon's mark, drawn so the program needs no image files and every size is drawn for
// its own pixel grid: the four corner brackets of a capture frame around a four-pointed spark,
// in the product's violet, which reads on light and dark panels alike. While the application is
// still loading the frame is fainter and holds no spark.

#include <QIcon>
#include <QImage>

namespace nuvlo::capture {

struct TrayMark {
    // The sizes the icon carries: the tray sizes of common panels and twice them.
    static constexpr int kSizes[] = {16, 22, 24, 32, 44, 48, 64};

    static QImage image(int size, bool loading);
    static QIcon icon(bool loading);
};

}  // namespace nuvlo::capture
