#pragma once

// Sizes and addresses of the images in the AI conversation. A remote image's natural size is
// written into its URL ("width=" and "height=" query items, 350 each when missing); the image is
// fitted into a square of 65 % of the container's width with its proportions kept; and it is
// loaded as the storage service's 500 px wide JPEG rendition when the URL asks for processing.

#include <QSizeF>
#include <QUrl>

#include <optional>
#include <string>

namespace nuvlo::capture {

struct ImageElementGeometry {
    static constexpr double kDefaultSide = 350;
    static constexpr double kBoxFraction = 0.65;
    static constexpr const char* kProcessingItem = "x-oss-process";
    static constexpr const char* kThumbnailProcessing = "image/format,jpg/auto-orient,1/resize,w_500";

    // The URL of an image string: only absolute http(s) URLs with a host are ever loaded or
    // opened; anything else (empty text, file:, data:, javascript:) is no URL.
    static std::optional<QUrl> webURL(const std::string& urlString);
    // The natural size written into the URL; nothing when the URL does not parse or a width or
    // height text is not a number.
    static std::optional<QSizeF> imageSize(const std::string& urlString);
    // The box the image is fitted into. Without a size, or with a size that has no area (zero or
    // negative sides, which would divide by zero), the default square.
    static QSizeF displaySize(std::optional<QSizeF> imageSize, double containerWidth);
    // The rendition loaded inline: the URL with its processing item replaced by the thumbnail
    // processing at the end of the query; the URL unchanged when it has no processing item.
    static std::optional<QUrl> thumbnailURL(const std::string& urlString);
    // The key of the upload cache: the URL text without its query.
    static QString withoutQuery(const QUrl& url);
};

}  // namespace nuvlo::capture
