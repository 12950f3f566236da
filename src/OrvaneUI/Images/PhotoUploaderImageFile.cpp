/*
 * Turns picked bytes and names into what the owner receives: names are reduced to a displayable
 * last component, and bytes are kept only if they decode as an image.
 */
#include "OrvaneUI/Images/PhotoUploaderImageFile.h"

#include "OrvaneUI/Images/ImageLoadError.h"

namespace orvane::ui {
namespace {

constexpr int kMaxDisplayNameLength = 255;

bool isDroppedFromNames(QChar c) {
    if (c == u'/' || c == u'\\') return true;
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return true;  // also bidi overrides
    return false;
}

}  // namespace

QString PhotoUploaderImageFile::fileExtension() const {
    if (!filename) return QString();
    const qsizetype dot = filename->lastIndexOf(u'.');
    // "a.tar.gz" gives "gz", and "photo." gives an empty string.
    return dot < 0 ? *filename : filename->mid(dot + 1);
}

QString sanitisedDisplayFileName(const QString& pickedName) {
    // Only '/' separates components; a backslash is dropped later, so "dir/a\b.png" ends as
    // "ab.png".
    QString last = pickedName.section(u'/', -1);
    QString cleaned;
    cleaned.reserve(last.size());
    for (QChar c : last) {
        if (!isDroppedFromNames(c)) cleaned.append(c);
    }
    // Tested after the cleaning, since dropping characters can leave one of these directory names
    // behind.
    if (cleaned == "." || cleaned == "..") cleaned.clear();
    return cleaned.left(kMaxDisplayNameLength);
}

QCoro::Task<ProfileImage> ProfileImage::import(QByteArray data, ImageLimits limits) {
    QImage image;
    try {
        image = co_await decodeImageInBackground(data, limits);
    } catch (const ImageLoadError& error) {
        throw TransferError(error.what());
    }
    // The bytes can be moved only now, as the decode above needed them too.
    co_return ProfileImage{std::move(image), std::move(data)};
}

}  // namespace orvane::ui
