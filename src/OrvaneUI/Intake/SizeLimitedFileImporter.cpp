#include "OrvaneUI/Intake/SizeLimitedFileImporter.h"

#include <QMessageBox>
#include <QWidget>

#include <algorithm>

#include "OrvaneUI/Intake/FileSizeLimit.h"
#include "OrvaneUI/Intake/IntakeAlert.h"

namespace orvane::ui {

SizeLimitedFileImporter::SizeLimitedFileImporter(QWidget* host, FileImportRequest request, std::int64_t maxSize,
                                                 Completion onCompletion)
    : QObject(host), host_(host), request_(std::move(request)), maxSize_(maxSize), onCompletion_(std::move(onCompletion)) {}

void SizeLimitedFileImporter::present() {
    if (presented_) return;
    presented_ = true;
    FileImportOutcome outcome = dialog_(host_, request_);
    presented_ = false;
    handle(std::move(outcome));
}

void SizeLimitedFileImporter::handle(FileImportOutcome outcome) {
    if (const auto* urls = std::get_if<QList<QUrl>>(&outcome)) {
        const bool allWithin = std::all_of(urls->begin(), urls->end(), [this](const QUrl& url) {
            if (!url.isLocalFile()) return false;
            const auto size = openedRegularFileSize(url.toLocalFile());
            return size && isWithinSizeLimit(*size, maxSize_);
        });
        if (!allWithin) {
            if (!alert_) alert_ = openIntakeAlert(host_, sizeLimitAlertText(maxSize_));
            emit alertShown();
            return;
        }
    }
    if (onCompletion_) onCompletion_(outcome);
}

QMessageBox* SizeLimitedFileImporter::alert() const { return alert_.data(); }

}  // namespace orvane::ui
