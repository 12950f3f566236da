#pragma once

// Everything an overlay needs besides its monitor's picture; the capture store owns it and
// outlives every overlay.

#include <QByteArray>
#include <QCoroTask>
#include <QImage>

#include <functional>
#include <optional>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "NuvloRuntime/Clock.h"
#include "PlatformGui/Clipboard/Clipboard.h"

namespace nuvlo::capture {

// PNG encoding off the main thread; nothing when the image cannot be encoded.
using PngEncoder = std::function<QCoro::Task<std::optional<QByteArray>>(QImage)>;
QCoro::Task<std::optional<QByteArray>> encodePngOnWorker(QImage image);

struct CaptureContext {
    platformgui::Clipboard* clipboard = nullptr;
    runtime::Clock* clock = nullptr;
    CapturePoster* postStore = nullptr;
    CaptureDestination* appStore = nullptr;
    CaptureWindowOpener* windowManager = nullptr;
    CaptureAnalytics* analytics = nullptr;
    PngEncoder encodePng = encodePngOnWorker;
    // The user's "showAIReply" setting (default on).
    std::function<bool()> showAIReply = [] { return true; };

    void record(std::string_view event) const {
        if (!analytics) return;
        analytics->record(event, {analytics->username().value_or("unknown")});
    }
};

}  // namespace nuvlo::capture
