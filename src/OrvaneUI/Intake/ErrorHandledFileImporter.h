#pragma once

// An open dialog attached to a widget whose failures become an alert: an error of the dialog
// itself, and any error the owner's completion throws, are shown as "Import failed: " with the
// error's text. The completion receives only the chosen files; a cancelled dialog is reported to
// the cancellation callback when there is one and otherwise changes nothing.

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

#include "OrvaneUI/Intake/FileImporter.h"

class QMessageBox;
class QWidget;

namespace orvane::ui {

class ErrorHandledFileImporter : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const QList<QUrl>& urls)>;  // may throw
    using Cancellation = std::function<void()>;

    ErrorHandledFileImporter(QWidget* host, FileImportRequest request, Completion onCompletion,
                             Cancellation onCancellation = {});

    void setDialog(FileImportDialog dialog) { dialog_ = std::move(dialog); }

    // Shows the dialog and handles what it gives back.
    void present();
    bool isPresented() const noexcept { return presented_; }
    void handle(FileImportOutcome outcome);

    // The error on show and its alert; none once the alert is closed.
    std::exception_ptr error() const noexcept { return error_; }
    QMessageBox* alert() const;
    static QString alertMessage(const std::exception_ptr& error);

signals:
    void alertShown();

private:
    void showError(std::exception_ptr error);

    QWidget* host_;
    FileImportRequest request_;
    Completion onCompletion_;
    Cancellation onCancellation_;
    FileImportDialog dialog_ = showFileImportDialog;
    bool presented_ = false;
    std::exception_ptr error_;
    QPointer<QMessageBox> alert_;
};

}  // namespace orvane::ui
