/*
 * Connects a widget to the image loader found in its environment and turns the loader's exceptions
 * into a result the widget can show. A URL the loader would refuse, or a missing loader, is
 * answered without starting a load. Otherwise a coroutine nobody waits for carries the request and
 * hands over the result if the widget is still there.
 */
#include "OrvaneUI/Images/RemoteImageTask.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Images/ImageLoadError.h"

namespace orvane::ui {
namespace {

// Arguments are taken by value since the caller does not wait for the end. The guarded widget
// pointer turns null when the widget is destroyed, and the result is then dropped.
QCoro::Task<void> run(QPointer<QWidget> widget, QPointer<RemoteImageLoader> loader, QUrl url,
                      RemoteImageLoader::CachePolicy policy, std::function<void(RemoteImageResult)> done) {
    RemoteImageResult result;
    try {
        QCoro::Task<QImage> loading = loader->load(url, policy);
        result.image = co_await std::move(loading);
    } catch (const ImageLoadError& error) {
        nuvlo::runtime::logger("RemoteImage")->debug("Image not shown: {}", error.what());
        result.errorDescription = imageLoadErrorDescription(error);
    }
    if (widget) done(std::move(result));
}

}  // namespace

QString imageLoadErrorDescription(const ImageLoadError& error) {
    using Kind = ImageLoadError::Kind;
    // Several kinds share one text; the exact cause goes only to the debug log in run().
    switch (error.kind()) {
        case Kind::unsupportedScheme:
        case Kind::refusedAddress: return QObject::tr("This image address is not supported.");
        case Kind::network:
        case Kind::timedOut:
        case Kind::httpStatus: return QObject::tr("The image could not be downloaded.");
        case Kind::tooLarge:
        case Kind::tooManyPixels: return QObject::tr("The image is too large to show.");
        case Kind::undecodable: return QObject::tr("The file is not an image that can be shown.");
        case Kind::unreadableFile: return QObject::tr("The image file could not be read.");
    }
    return QObject::tr("The image could not be loaded.");
}

void loadRemoteImage(QWidget* widget, const QUrl& url, RemoteImageLoader::CachePolicy policy,
                     std::function<void(RemoteImageResult)> done) {
    RemoteImageLoader* loader = environment<RemoteImageLoaderKey>(widget);
    if (!loader || !loader->accepts(url)) {
        const QString description = loader ? imageLoadErrorDescription(ImageLoadError(ImageLoadError::Kind::unsupportedScheme, {}))
                                           : QObject::tr("The image could not be loaded.");
        // The widget is the timer's context, so its destruction cancels the call. The zero delay
        // lets the caller finish first.
        QTimer::singleShot(0, widget, [done = std::move(done), description] { done({std::nullopt, description}); });
        return;
    }
    run(QPointer<QWidget>(widget), QPointer<RemoteImageLoader>(loader), url, policy, std::move(done));
}

// Drops the description, so an empty optional is the only sign of failure.
void loadRemoteImage(QWidget* widget, const QUrl& url, std::function<void(std::optional<QImage>)> done) {
    loadRemoteImage(widget, url, RemoteImageLoader::CachePolicy::useCache,
                    [done = std::move(done)](RemoteImageResult result) { done(std::move(result.image)); });
}

}  // namespace orvane::ui
