#include "Nuvlo_Capture/CaptureContext.h"

#include "Nuvlo_Capture/Png/PngWriter.h"

namespace nuvlo::capture {

QCoro::Task<std::optional<QByteArray>> encodePngOnWorker(QImage image) {
    auto encoding = pngDataOnWorker(std::move(image));
    co_return co_await encoding;
}

}  // namespace nuvlo::capture
