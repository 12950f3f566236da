#pragma once

// Starting a remote image load on behalf of a widget: the loader comes from the widget's
// environment, the result goes back to the widget only while it still exists, and a failure
// leaves the widget on its placeholder (with a description the widget may show).

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "OrvaneUI/Images/RemoteImageLoader.h"

class QWidget;

namespace orvane::ui {

class ImageLoadError;

struct RemoteImageResult {
    std::optional<QImage> image;
    QString errorDescription;  // for people, when there is no image
};

// What a person is told when an image does not load.
QString imageLoadErrorDescription(const ImageLoadError& error);

// Runs `done` with the outcome; without a loader in the environment or with a URL that loader
// does not accept the outcome is a failure. `done` runs only while `widget` exists, never before this
// returns.
void loadRemoteImage(QWidget* widget, const QUrl& url, RemoteImageLoader::CachePolicy policy,
                     std::function<void(RemoteImageResult)> done);
void loadRemoteImage(QWidget* widget, const QUrl& url, std::function<void(std::optional<QImage>)> done);

}  // namespace orvane::ui
