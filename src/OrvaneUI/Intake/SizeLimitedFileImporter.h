#pragma once

// An open dialog that passes the chosen files on only when every one of them is within the size
// limit (see FileSizeLimit.h). One file over the limit, or one whose size cannot be read on the
// opened file (gone, a folder, a symbolic link), refuses the whole choice and opens the alert
// "Some of them have exceeded the maximum size limit: " with the limit. A dialog error is passed
// on to the completion as it is, without an alert.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "OrvaneUI/Intake/FileImporter.h"

class QMessageBox;
class QWidget;

namespace orvane::ui {

class SizeLimitedFileImporter : public QObject {
    Q_OBJECT

public:
    // Receives the files that passed, or the dialog's error; a cancelled dialog reaches it too.
    using Completion = std::function<void(const FileImportOutcome& outcome)>;

    SizeLimitedFileImporter(QWidget* host, FileImportRequest request, std::int64_t maxSize, Completion onCompletion);

    void setDialog(FileImportDialog dialog) { dialog_ = std::move(dialog); }

    void present();
    bool isPresented() const noexcept { return presented_; }
    void handle(FileImportOutcome outcome);

    std::int64_t maxSize() const noexcept { return maxSize_; }
    QMessageBox* alert() const;

signals:
    void alertShown();

private:
    QWidget* host_;
    FileImportRequest request_;
    std::int64_t maxSize_;
    Completion onCompletion_;
    FileImportDialog dialog_ = showFileImportDialog;
    bool presented_ = false;
    QPointer<QMessageBox> alert_;
};

}  // namespace orvane::ui
