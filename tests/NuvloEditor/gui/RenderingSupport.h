#pragma once

// A light window to render posts into, pictures of it under the build folder, and images made
// in memory for galleries.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

#include "../EditorTestSupport.h"
#include "NuvloEditor/BlocksRenderer.h"

namespace nuvlo::editor::testing {

inline QPalette lightPalette() {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(246, 246, 246));
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Highlight, QColor(0, 122, 255));
    }
    return palette;
}

// The renderer in a window, `width` wide, 12 px from the window's edges.
struct RenderedPost {
    static constexpr int kMargin = 12;
    std::unique_ptr<QWidget> window;
    BlocksRenderer* renderer = nullptr;

    RenderedPost(std::vector<NuvloBlock> blocks, int width, std::function<void(QWidget*)> prepare = {}) {
        QApplication::setPalette(lightPalette());
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        if (prepare) prepare(window.get());
        renderer = new BlocksRenderer(std::move(blocks), 16, window.get());
        window->show();
        relayout(width);
    }

    void relayout(int width) {
        const int height = renderer->heightForWidth(width);
        window->resize(width + 2 * kMargin, height + 2 * kMargin);
        renderer->setGeometry(kMargin, kMargin, width, height);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // Views that learned their size on showing (highlighted code) ask again.
        const int settled = renderer->heightForWidth(width);
        if (settled != height) {
            window->resize(width + 2 * kMargin, settled + 2 * kMargin);
            renderer->setGeometry(kMargin, kMargin, width, settled);
            QApplication::processEvents();
        }
    }

    QImage picture(const QString& name) const { return pictureOf(window.get(), name); }

    // One part of the window (a block's view) on its own.
    static QImage pictureOf(QWidget* widget, const QString& name) {
        QImage image = widget->grab().toImage();
#ifdef NUVLO_SCREENSHOT_DIR
        QDir().mkpath(NUVLO_SCREENSHOT_DIR);
        image.save(QString(NUVLO_SCREENSHOT_DIR) + "/" + name + ".png");
#endif
        return image;
    }
};

// Pixels in memory, a horizontal gradient from one colour to another.
inline core::SharedRGBAImage gradientImage(int width, int height, QColor from, QColor to) {
    auto image = std::make_shared<core::RGBAImage>();
    image->width = width;
    image->height = height;
    image->bytes.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = width > 1 ? double(x) / (width - 1) : 0;
            auto* pixel = &image->bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(from.red() + t * (to.red() - from.red()));
            pixel[1] = static_cast<std::uint8_t>(from.green() + t * (to.green() - from.green()));
            pixel[2] = static_cast<std::uint8_t>(from.blue() + t * (to.blue() - from.blue()));
            pixel[3] = 255;
        }
    }
    return image;
}

inline NuvloElement::ImageElement localImage(int width, int height, QColor from, QColor to) {
    return NuvloElement::ImageElement{
        .id = nextID(),
        .value = NuvloElement::LocalImageData{.filename = "shot.png",
                                              .image = gradientImage(width, height, from, to),
                                              .naturalWidth = double(width),
                                              .naturalHeight = double(height)}};
}

inline NuvloElement::ImageElement storedImage(std::string url, std::optional<double> width = {},
                                              std::optional<double> height = {}) {
    return NuvloElement::ImageElement{
        .id = nextID(),
        .value = NuvloElement::ImageData{.id = nextID(), .url = std::move(url), .name = "image",
                                         .naturalWidth = width, .naturalHeight = height}};
}

inline NuvloBlock gallery(std::vector<NuvloElement::ImageElement> images) {
    return NuvloBlock::GalleryBlock{.id = nextID(), .elements = std::move(images)};
}

// Every widget below `root` of type T, in creation order.
template <class T>
std::vector<T*> widgetsOf(QWidget* root) {
    const auto found = root->findChildren<T*>();
    return std::vector<T*>(found.begin(), found.end());
}

}  // namespace nuvlo::editor::testing
