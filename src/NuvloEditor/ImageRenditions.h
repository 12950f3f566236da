#pragma once

// Stored images are shown through renditions the image host makes on request: a 500 px wide
// JPEG inline, a 1440 px wide one in the image viewer. GIF files (extension "gif", exactly) are
// shown and opened as stored, to keep their animation.

#include <QUrl>

#include <optional>
#include <string_view>

namespace nuvlo::editor {

struct ImageRenditions {
    QUrl url;         // what the image viewer opens
    QUrl previewURL;  // what is loaded and shown inline

    explicit ImageRenditions(const QUrl& stored);
};

bool isGIF(const QUrl& url);

// The URL text with every character outside the query-allowed set percent-encoded (the percent
// sign too, so escapes already in the text are encoded again), parsed; nothing when the result
// is no URL.
std::optional<QUrl> storedImageURL(std::string_view text);

}  // namespace nuvlo::editor
