#include "OrvaneUI/Images/ImageItem.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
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
using ImportOutcome = std::variant<std::vector<ImageItem>, std::string>;

// What is left of a pick's allowance as its files are read and decoded.
class SetBudget {
public:
    explicit SetBudget(const ImageSetLimits& limits) : bytesLeft_(limits.maxBytes), pixelsLeft_(limits.maxPixels) {}

    // Takes a file's bytes from the allowance; false when they do not fit.
    bool takeBytes(qsizetype bytes) {
        if (bytes > bytesLeft_) return false;
        bytesLeft_ -= bytes;
        return true;
    }
    // The image's own limits narrowed to the pixels still allowed, so an image that would not
    // fit is refused from its declared size, before its pixels are allocated.
    ImageLimits narrowed(const ImageLimits& limits) const { return {limits.maxBytes, std::min(limits.maxPixels, pixelsLeft_)}; }
    bool narrows(const ImageLimits& limits) const { return pixelsLeft_ < limits.maxPixels; }
    void takePixels(const QImage& image) { pixelsLeft_ -= static_cast<std::int64_t>(image.width()) * image.height(); }

private:
    std::int64_t bytesLeft_;
    std::int64_t pixelsLeft_;
};

std::string tooManyFiles(const QStringList& paths, const ImageSetLimits& setLimits) {
    return "a pick of " + std::to_string(paths.size()) + " files is more than the " + std::to_string(setLimits.maxCount) +
           " that can be imported at once";
}
const std::string kTooMuchData = "the picked images together are larger than can be imported at once";

ImportOutcome importLibraryNow(const QStringList& paths, const ImageLimits& limits, const ImageSetLimits& setLimits) {
    if (paths.size() > setLimits.maxCount) return tooManyFiles(paths, setLimits);
    SetBudget budget(setLimits);
    std::vector<ImageItem> items;
    for (const QString& path : paths) {
        QByteArray bytes;
        try {
            bytes = readImageFile(path, limits);
        } catch (const ImageLoadError&) {
            continue;  // no value for this item
        }
        if (!budget.takeBytes(bytes.size())) return kTooMuchData;
        QImage image;
        try {
            image = decodeImage(bytes, budget.narrowed(limits));
        } catch (const ImageLoadError& error) {
            if (error.kind() == ImageLoadError::Kind::tooManyPixels && budget.narrows(limits)) return kTooMuchData;
            return std::string("image import failed: ") + error.what();
        }
        budget.takePixels(image);
        const std::string_view kind = essentials::fileExtension(std::string_view(bytes.constData(), bytes.size()));
        items.push_back({std::move(image), std::move(bytes), std::nullopt,
                         QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()))});
    }
    return items;
}

ImportOutcome importDiskNow(const QStringList& paths, const ImageLimits& limits, const ImageSetLimits& setLimits) {
    if (paths.size() > setLimits.maxCount) return tooManyFiles(paths, setLimits);
    SetBudget budget(setLimits);
    std::vector<ImageItem> items;
    for (const QString& path : paths) {
        QByteArray bytes;
        try {
            bytes = readImageFile(path, limits);
        } catch (const ImageLoadError&) {
            continue;  // left out: the file cannot be read as an image file
        }
        if (!budget.takeBytes(bytes.size())) return kTooMuchData;
        std::optional<QImage> image;
        try {
            image = decodeImage(bytes, budget.narrowed(limits));
        } catch (const ImageLoadError& error) {
            // A file that is no image is still delivered, without a picture; one that is refused
            // only for the pixels already taken ends the pick.
            if (error.kind() == ImageLoadError::Kind::tooManyPixels && budget.narrows(limits)) return kTooMuchData;
        }
        if (image) budget.takePixels(*image);
        const QFileInfo info(path);
        items.push_back({std::move(image), std::move(bytes), info.fileName(), info.suffix()});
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

QCoro::Task<std::vector<ImageItem>> importLibraryPhotos(QStringList paths, ImageLimits limits, ImageSetLimits setLimits) {
    QFuture<ImportOutcome> future =
        QtConcurrent::run([paths = std::move(paths), limits, setLimits] { return importLibraryNow(paths, limits, setLimits); });
    ImportOutcome outcome = co_await future;
    if (auto* failure = std::get_if<std::string>(&outcome)) throw ImageItemTransferError(*failure);
    std::vector<ImageItem> items = std::get<std::vector<ImageItem>>(std::move(outcome));
    co_return items;
}

QCoro::Task<std::vector<ImageItem>> importDiskFiles(QStringList paths, ImageLimits limits, ImageSetLimits setLimits) {
    QFuture<ImportOutcome> future =
        QtConcurrent::run([paths = std::move(paths), limits, setLimits] { return importDiskNow(paths, limits, setLimits); });
    ImportOutcome outcome = co_await future;
    if (auto* failure = std::get_if<std::string>(&outcome)) throw ImageItemTransferError(*failure);
    std::vector<ImageItem> items = std::get<std::vector<ImageItem>>(std::move(outcome));
    co_return items;
}

}  // namespace orvane::ui
