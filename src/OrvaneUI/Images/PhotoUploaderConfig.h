#pragma once

// How the kit's photo uploader hands its work to its owner: storing a picked image file and
// removing the current image. Shared by reference; replacing an action redraws nothing.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane::ui {

struct PhotoUploaderImageFile {
    QByteArray data;                 // the image file's bytes
    std::optional<QString> filename;  // the picked file's last path component
};

namespace PhotoUploader {

struct Config {
    // Both run on the main thread, are awaited, and may throw the owner's error.
    std::function<QCoro::Task<void>(PhotoUploaderImageFile)> uploadAction;
    std::function<QCoro::Task<void>()> removeAction;
};

}  // namespace PhotoUploader
}  // namespace orvane::ui
