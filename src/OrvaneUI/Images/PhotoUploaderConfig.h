#pragma once

// How the kit's photo uploader hands its work to its owner: storing a picked image file and
// removing the current image. Shared by reference; replacing an action redraws nothing.

#include <functional>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/PhotoUploaderImageFile.h"

namespace orvane::ui {

// PhotoUploader::Config.
struct PhotoUploaderConfig {
    // Both run on the main thread, are awaited, and may throw the owner's error.
    std::function<QCoro::Task<void>(PhotoUploaderImageFile)> uploadAction;
    std::function<QCoro::Task<void>()> removeAction;
};

}  // namespace orvane::ui
