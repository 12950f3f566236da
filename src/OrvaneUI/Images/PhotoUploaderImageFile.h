#pragma once

// The picked picture the uploader hands to its owner's upload action: the file's bytes exactly
// as read and a name to show. The name is never a path: it is the last component of what was
// picked, cleaned of separators and control characters, and only ever displayed or sent along.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/ImageDecoding.h"

namespace orvane::ui {

struct PhotoUploaderImageFile {
    QByteArray data;
    std::optional<QString> filename;

    // The text after the last dot of the name ("" without a name or when it ends with a dot;
    // the whole name when it has no dot).
    QString fileExtension() const;
};

// A name fit to show and send for a picked file: its last path component, with separators,
// control characters and bidirectional overrides dropped, at most 255 characters.
QString sanitisedDisplayFileName(const QString& pickedName);

// A photo taken from the library: the decoded picture and its bytes unchanged.
struct ProfileImage {
    QImage image;
    QByteArray data;

    class TransferError final : public std::runtime_error {
    public:
        enum class Kind { importFailed };
        explicit TransferError(const std::string& detail) : std::runtime_error("importFailed: " + detail) {}
        Kind kind() const noexcept { return Kind::importFailed; }
    };

    // Decodes on a worker thread within the caps; throws TransferError when the bytes are no
    // image (or exceed the caps).
    static QCoro::Task<ProfileImage> import(QByteArray data, ImageLimits limits = {});
};

}  // namespace orvane::ui
