#include <QBuffer>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "Nuvlo_Capture/CaptureContext.h"

namespace nuvlo::capture {

QCoro::Task<std::optional<QByteArray>> encodePngOnWorker(QImage image) {
    QFuture<std::optional<QByteArray>> encoding = QtConcurrent::run([image = std::move(image)]() -> std::optional<QByteArray> {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
        return bytes;
    });
    co_return co_await encoding;
}

}  // namespace nuvlo::capture
