#pragma once

#include <QRect>
#include <QSizeF>

#include <optional>

namespace orvane::ui {

// The share of the screen a viewer window may take in each direction.
inline constexpr qreal kImageViewerScreenShare = 0.9;

// The content size of the image-viewer window on a screen with frame `screenFrame`: the image's
// size, but never more than 0.9 of the screen in either direction. Without a usable image size
// (none, or not positive) the window takes 0.9 of the screen.
QSize imageViewerContentSize(const QRect& screenFrame, std::optional<QSizeF> imageSize);

// The window's frame for that content size, centred on the screen.
QRect imageViewerWindowFrame(const QRect& screenFrame, std::optional<QSizeF> imageSize);

}  // namespace orvane::ui
