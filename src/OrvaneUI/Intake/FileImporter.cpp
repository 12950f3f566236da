#include "OrvaneUI/Intake/FileImporter.h"

#include <QFileDialog>

namespace orvane::ui {

FileImportOutcome showFileImportDialog(QWidget* parent, const FileImportRequest& request) {
    const QString filter = request.nameFilters.join(";;");
    QList<QUrl> urls;
    if (request.allowsMultipleSelection) {
        urls = QFileDialog::getOpenFileUrls(parent, QString(), QUrl(), filter, nullptr, QFileDialog::Options(),
                                            QStringList{"file"});
    } else {
        const QUrl url = QFileDialog::getOpenFileUrl(parent, QString(), QUrl(), filter, nullptr, QFileDialog::Options(),
                                                     QStringList{"file"});
        if (!url.isEmpty()) urls << url;
    }
    if (urls.isEmpty()) return FileImportCancelled{};
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            return std::make_exception_ptr(FileImportError("Not a local file: " + url.toDisplayString().toStdString()));
        }
    }
    return urls;
}

}  // namespace orvane::ui
