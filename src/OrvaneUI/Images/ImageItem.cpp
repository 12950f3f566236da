#include "OrvaneUI/Images/ImageItem.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <string_view>
#include <utility>
#include <variant>

#include "OrvaneEssentials/DataKind.h"
#include "OrvaneUI/Images/ImageLoadError.h"

namespace orvane::ui {
namespace {

std::optional<QImage> decodedOrNothing(const QByteArray& data, const ImageLimits& limits) {
    try {
        return decodeImage(data, limits);
    } catch (const ImageLoadError&) {
        return std::nullopt;  // a file that is no image is still delivered, without a picture
    }
}

// Exceptions do not cross QFuture unless they are QExceptions: the worker hands back either.
using LibraryOutcome = std::variant<std::vector<ImageItem>, std::string>;

LibraryOutcome importLibraryNow(const QStringList& paths, const ImageLimits& limits) {
    std::vector<ImageItem> items;
    for (const QString& path : paths) {
        QByteArray bytes;
        try {
            bytes = readImageFile(path, limits);
        } catch (const ImageLoadError&) {
            continue;  // no value for this item
        }
        try {
            items.push_back(ImageItem::fromTransferredData(std::move(bytes), limits));
        } catch (const ImageItemTransferError& error) {
            return std::string(error.what());
        }
    }
    return items;
}

std::vector<ImageItem> importDiskNow(const QStringList& paths, const ImageLimits& limits) {
    std::vector<ImageItem> items;
    for (const QString& path : paths) {
        try {
            items.push_back(ImageItem::fromFile(path, readImageFile(path, limits), limits));
        } catch (const ImageLoadError&) {
            // Left out: the file cannot be read as an image file.
        }
    }
    return items;
}

}  // namespace

ImageItem ImageItem::fromTransferredData(QByteArray data, const ImageLimits& limits) {
    QImage image;
    try {
        image = decodeImage(data, limits);
    } catch (const ImageLoadError& error) {
        throw ImageItemTransferError(std::string("image import failed: ") + error.what());
    }
    const std::string_view kind = essentials::fileExtension(std::string_view(data.constData(), data.size()));
    return {std::move(image), std::move(data), std::nullopt, QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()))};
}

ImageItem ImageItem::fromFile(const QString& path, QByteArray data, const ImageLimits& limits) {
    const QFileInfo info(path);
    auto image = decodedOrNothing(data, limits);
    return {std::move(image), std::move(data), info.fileName(), info.suffix()};
}

QCoro::Task<std::vector<ImageItem>> importLibraryPhotos(QStringList paths, ImageLimits limits) {
    QFuture<LibraryOutcome> future = QtConcurrent::run([paths = std::move(paths), limits] { return importLibraryNow(paths, limits); });
    LibraryOutcome outcome = co_await future;
    if (auto* failure = std::get_if<std::string>(&outcome)) throw ImageItemTransferError(*failure);
    std::vector<ImageItem> items = std::get<std::vector<ImageItem>>(std::move(outcome));
    co_return items;
}

QCoro::Task<std::vector<ImageItem>> importDiskFiles(QStringList paths, ImageLimits limits) {
    QFuture<std::vector<ImageItem>> future = QtConcurrent::run([paths = std::move(paths), limits] { return importDiskNow(paths, limits); });
    std::vector<ImageItem> items = co_await future;
    co_return items;
}

}  // namespace orvane::ui
